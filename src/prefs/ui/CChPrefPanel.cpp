/*
 * Edits the acquisition settings on one page: mode, start and stop conditions, speed and a
 * scrolling list of channel rows. SetAcquisitionSettings loads the controls from the settings
 * object and UpdateAcquisitionSettings reads them back, but start, stop and computed-channel
 * changes go into that object as they are made. The Update...Options methods work from the current
 * selections, so the choices must be set before they are called. Computed channels occupy the rows
 * from m_first_comp_row on, and adding or deleting one binds those rows again. The rows pass their
 * requests through the static fields of CChPrefBarPanel, which the menu and check-box handlers
 * here read.
 */
#include "prefs/ui/CChPrefPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/numdlg.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/CPtlDocument.h"
#include "common/ChoiceLists.h"
#include "common/SharedConstants.h"
#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "common/ui/NumberField.h"
#include "common/ui/LeastSize.h"
#include "graphs/CChartDialogs.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDisplaySettings.h"
#include "prefs/PrefFunctionSetup.h"
#include "prefs/ui/CChPrefBarPanel.h"
#include "prefs/ui/PrefTextFields.h"

using chpage::ROW_ID_BASE;

// The two menu ranges and the check-box event start in a row and propagate up to this page. The
// check box arrives here after the row's own handler has skipped it.
wxBEGIN_EVENT_TABLE(CChPrefPanel, wxPanel)
    EVT_CHOICE(CChPrefPanel::ID_ACQ_MODE, CChPrefPanel::OnAcqModeComboboxSelected)
    EVT_CHOICE(CChPrefPanel::ID_START, CChPrefPanel::OnStartComboboxSelected)
    EVT_CHOICE(CChPrefPanel::ID_STOP, CChPrefPanel::OnStopComboboxSelected)
    EVT_MENU_RANGE(20001, 20081, CChPrefPanel::AddNewFunction)
    EVT_MENU_RANGE(22193, 22268, CChPrefPanel::AddNewFunction)
    EVT_MENU(CChPrefBarPanel::ID_SETUP_FUNCTION, CChPrefPanel::OnFnSetup)
    EVT_CHECKBOX(CChPrefBarPanel::ID_ON, CChPrefPanel::OnDeleteCompChannel)
    EVT_COMMAND_SCROLL(CChPrefPanel::ID_SCROLL, CChPrefPanel::OnChScroll)
wxEND_EVENT_TABLE()

namespace {

// The position in this table is the stored acquisition mode, so the order must stay. wxTRANSLATE
// merely marks the texts; wxGetTranslation looks them up when the choice is filled.
const char* const ACQ_MODES[] = {wxTRANSLATE("Chart"), wxTRANSLATE("Scope:Repetitive"),
                                 wxTRANSLATE("Scope:Multiple"), wxTRANSLATE("Scope:Averaged"),
                                 wxTRANSLATE("Chart:Multiple")};

} // namespace

CChPrefPanel::CChPrefPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CreateProgramPanel(*this, parent, id, pos, size, style, [this] { CreateControls(); });
}

// The static pointers are cleared just when they still hold this page's objects, so that a page
// which has set its own since then keeps them.
CChPrefPanel::~CChPrefPanel()
{
    if (CChPrefBarPanel::p_display_settings == m_display)
        CChPrefBarPanel::SetDisplaysettings(nullptr);
    if (CChPrefBarPanel::p_dialogs == m_dialogs)
        CChPrefBarPanel::SetDialogs(nullptr);
}

// The rows receive the dialogs in BuildRows, so this has to be called before
// SetAcquisitionSettings for them to have an input manager.
void CChPrefPanel::SetFunctionSetups(CChartDialogs* dialogs, CPtlDocument* document)
{
    m_dialogs = dialogs;
    m_document = document;
}

void CChPrefPanel::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);
    top->Add(upper, 0, wxEXPAND | wxALL, 4);

    auto* mode_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Acquisition Mode"));
    upper->Add(mode_box, 0, wxEXPAND | wxALL, 3);
    wxArrayString modes;
    for (const char* mode : ACQ_MODES)
        modes.Add(wxGetTranslation(mode));
    // Controls in a group are children of its static box, not of the page, as wxWidgets advises
    // for static box sizers.
    m_acq_mode = new wxChoice(mode_box->GetStaticBox(), ID_ACQ_MODE, wxDefaultPosition, wxDefaultSize, modes);
    mode_box->Add(m_acq_mode, 0, wxEXPAND | wxALL, 2);
    auto* sweeps = new wxBoxSizer(wxHORIZONTAL);
    mode_box->Add(sweeps, 0, wxALL, 2);
    m_sweeps_label = new wxStaticText(mode_box->GetStaticBox(), wxID_STATIC, _("Number of Sweeps :"));
    // The limits match the clamp in SetAcquisitionSettings.
    m_sweeps = NewIntSpin(mode_box->GetStaticBox(), ID_SWEEPS, 1, 10000, 1, 90);
    sweeps->Add(m_sweeps_label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    sweeps->Add(m_sweeps, 0, wxALIGN_CENTER_VERTICAL);
    auto* delay = new wxBoxSizer(wxHORIZONTAL);
    mode_box->Add(delay, 0, wxALL, 2);
    m_delay_label = new wxStaticText(mode_box->GetStaticBox(), wxID_STATIC, _("Delay Between Sweeps:"));
    m_delay = new wxTextCtrl(mode_box->GetStaticBox(), ID_DELAY, wxT("0"), wxDefaultPosition, wxSize(70, -1));
    numberfield::CheckOnFocusLoss(m_delay);
    m_delay_sec = new wxStaticText(mode_box->GetStaticBox(), wxID_STATIC, _("sec"));
    delay->Add(m_delay_label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    delay->Add(m_delay, 0, wxALIGN_CENTER_VERTICAL);
    delay->Add(m_delay_sec, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);

    auto* start_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Start"));
    upper->Add(start_box, 0, wxEXPAND | wxALL, 3);
    // The choice stays empty here because its entries depend on the channel counts, known when
    // settings are loaded.
    m_start = new wxChoice(start_box->GetStaticBox(), ID_START);
    start_box->Add(m_start, 0, wxEXPAND | wxALL, 2);
    auto* level = new wxBoxSizer(wxHORIZONTAL);
    start_box->Add(level, 0, wxALL, 2);
    m_lower = new wxTextCtrl(start_box->GetStaticBox(), ID_LOWER, wxT("-5.0"), wxDefaultPosition, wxSize(70, -1));
    numberfield::CheckOnFocusLoss(m_lower);
    m_level_label = new wxStaticText(start_box->GetStaticBox(), wxID_STATIC, _("< value <"));
    m_upper = new wxTextCtrl(start_box->GetStaticBox(), ID_UPPER, wxT("5.0"), wxDefaultPosition, wxSize(70, -1));
    numberfield::CheckOnFocusLoss(m_upper);
    level->Add(m_lower, 0, wxALIGN_CENTER_VERTICAL);
    level->Add(m_level_label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 3);
    level->Add(m_upper, 0, wxALIGN_CENTER_VERTICAL);
    auto* pre = new wxBoxSizer(wxHORIZONTAL);
    start_box->Add(pre, 0, wxALL, 2);
    m_pretrigger_check = new wxCheckBox(start_box->GetStaticBox(), ID_PRETRIGGER_CHECK, _("Pretrigger"));
    m_pretrigger = new wxTextCtrl(start_box->GetStaticBox(), ID_PRETRIGGER, wxEmptyString, wxDefaultPosition,
                                  wxSize(70, -1));
    numberfield::CheckOnFocusLoss(m_pretrigger);
    m_pretrigger_ms = new wxStaticText(start_box->GetStaticBox(), wxID_STATIC, _("msec"));
    pre->Add(m_pretrigger_check, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    pre->Add(m_pretrigger, 0, wxALIGN_CENTER_VERTICAL);
    pre->Add(m_pretrigger_ms, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);

    auto* stop_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Stop"));
    upper->Add(stop_box, 0, wxEXPAND | wxALL, 3);
    wxArrayString stops;
    for (const wxString& stop : m_stop_comboStrings)
        stops.Add(wxGetTranslation(stop));
    m_stop = new wxChoice(stop_box->GetStaticBox(), ID_STOP, wxDefaultPosition, wxDefaultSize, stops);
    m_stop->SetSelection(0);
    stop_box->Add(m_stop, 0, wxEXPAND | wxALL, 2);
    auto* stop_row = new wxBoxSizer(wxHORIZONTAL);
    stop_box->Add(stop_row, 0, wxALL, 2);
    m_stop_text = new wxTextCtrl(stop_box->GetStaticBox(), ID_STOP_TEXT, wxT("-1"), wxDefaultPosition, wxSize(90, -1));
    numberfield::CheckOnFocusLoss(m_stop_text);
    m_stop_sec = new wxStaticText(stop_box->GetStaticBox(), wxID_STATIC, _("sec"));
    stop_row->Add(m_stop_text, 0, wxALIGN_CENTER_VERTICAL);
    stop_row->Add(m_stop_sec, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);

    auto* speed_box = new wxStaticBoxSizer(wxVERTICAL, this, wxEmptyString);
    upper->Add(speed_box, 0, wxEXPAND | wxALL, 3);
    auto* speed_grid = new wxFlexGridSizer(3, 2, 2);
    speed_box->Add(speed_grid, 0, wxALL, 2);
    speed_grid->Add(new wxStaticText(speed_box->GetStaticBox(), wxID_STATIC, _("Speed ")), 0, wxALIGN_CENTER_VERTICAL);
    m_speed = new wxChoice(speed_box->GetStaticBox(), ID_SPEED);
    SetSizeAtLeastBest(m_speed, wxSize(100, -1));
    speed_grid->Add(m_speed, 0, wxALIGN_CENTER_VERTICAL);
    wxArrayString units;
    // The order matters: index 1 means seconds per sample both in ReadSpeed and in
    // UpdateSpeedCombo.
    units.Add(_("Samples/Sec"));
    units.Add(_("Sec/Samples"));
    m_speed_units = new wxChoice(speed_box->GetStaticBox(), ID_SPEED_UNITS, wxDefaultPosition, wxDefaultSize, units);
    m_speed_units->SetSelection(0);
    speed_grid->Add(m_speed_units, 0, wxALIGN_CENTER_VERTICAL);
    speed_grid->Add(new wxStaticText(speed_box->GetStaticBox(), wxID_STATIC, _("Display Time ")), 0,
                    wxALIGN_CENTER_VERTICAL);
    m_display_time = new wxTextCtrl(speed_box->GetStaticBox(), ID_DISPLAY_TIME, wxEmptyString, wxDefaultPosition,
                                    wxSize(100, -1));
    numberfield::CheckOnFocusLoss(m_display_time);
    speed_grid->Add(m_display_time, 0, wxALIGN_CENTER_VERTICAL);
    speed_grid->Add(new wxStaticText(speed_box->GetStaticBox(), wxID_STATIC, _("sec")), 0, wxALIGN_CENTER_VERTICAL);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    top->Add(lower, 1, wxEXPAND | wxALL, 4);
    // The column captions come first in this sizer, and CreateRow appends the channel rows below
    // them as they are needed.
    m_rows_sizer = new wxBoxSizer(wxVERTICAL);
    lower->Add(m_rows_sizer, 1, wxEXPAND);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    m_rows_sizer->Add(header, 0, wxEXPAND | wxBOTTOM, 2);
    const std::pair<const char*, int> columns[] = {{"", 59},
                                                   {wxTRANSLATE("Title..."), 134},
                                                   {wxTRANSLATE("Mode/Function"), 154},
                                                   {wxTRANSLATE("Y Max"), 94},
                                                   {wxTRANSLATE("Y Min"), 94},
                                                   {wxTRANSLATE("add function"), 0},
                                                   {wxTRANSLATE("Units"), 0},
                                                   {wxTRANSLATE("Color..."), 0}};
    // An empty caption is not looked up, since gettext catalogues keep their header under the
    // empty string. A width of 0 becomes -1, the natural width of the text.
    for (const auto& [caption, width] : columns)
        header->Add(new wxStaticText(this, wxID_STATIC, caption[0] ? wxGetTranslation(caption) : wxString(),
                                     wxDefaultPosition, wxSize(width > 0 ? width : -1, -1)),
                    0, wxLEFT | wxRIGHT, 2);
    m_scroll = new wxScrollBar(this, ID_SCROLL, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    lower->Add(m_scroll, 0, wxEXPAND);
    m_scroll->Hide();
}

void CChPrefPanel::SetAcquisitionSettings(CAcquisitionSettings* settings, float display_time,
                                          CDisplaySettings* display)
{
    // The object is edited in place and stays the caller's, so it must outlive its use here. After
    // a null, the handlers that need settings return at once.
    m_settings = settings;
    m_display = display;
    if (!m_settings)
        return;
    CAcquisitionSettings& s = *m_settings;
    m_display_time->ChangeValue(preffields::SixDecimals(display_time));
    m_lower->ChangeValue(preffields::SixDecimals(s.m_trigger_low));
    m_upper->ChangeValue(preffields::SixDecimals(s.m_trigger_high));
    m_pretrigger->ChangeValue(preffields::SixDecimals(s.m_start_mode_time));
    // There is no stored flag for the pretrigger: a time above 0 means ticked, and reading back
    // stores 0 when the box is cleared.
    m_pretrigger_check->SetValue(s.m_start_mode_time > 0);
    m_sweeps->SetValue(std::clamp(s.m_sweep_count, 1, 10000));
    m_delay->ChangeValue(preffields::SixDecimals(s.m_sweep_delay));

    m_start->Clear();
    // m_start_data runs parallel to the entries of the choice, so both are emptied and filled
    // together; a selection index is then valid in either.
    m_start_data.clear();
    const int analog = std::max(s.m_num_analog_ch, 0);
    const int digital = std::max(s.m_num_din_ch, 0);
    for (const chpage::StartEntry& entry : chpage::StartEntries(analog, digital)) {
        m_start->Append(entry.label);
        m_start_data.push_back(entry.data);
    }
    const int data = chpage::StartDataFor(s.m_start_mode, s.m_trigger_channel, analog, digital);
    const auto found = std::find(m_start_data.begin(), m_start_data.end(), data);
    // A start condition whose channel is not in the list leaves the choice without a selection.
    m_start->SetSelection(data >= 0 && found != m_start_data.end() ? static_cast<int>(found - m_start_data.begin())
                                                                   : wxNOT_FOUND);
    // This has to be filled before UpdateStopOptions below, which reads the box back into
    // m_stop_mode_time.
    m_stop_text->ChangeValue(preffields::SixDecimals(s.m_stop_mode_time));

    BuildRows();

    // The stop and mode choices are set before the update calls, which read them rather than the
    // settings. A value out of range selects nothing.
    m_stop->SetSelection(s.m_stop_mode >= 0 && s.m_stop_mode < STOP_MODE_COUNT ? s.m_stop_mode : wxNOT_FOUND);
    m_acq_mode->SetSelection(s.m_acq_mode >= 0 && s.m_acq_mode < 5 ? s.m_acq_mode : wxNOT_FOUND);
    // Passing false puts off the layout, so it runs once in Relayout after all the controls have
    // been shown or hidden.
    UpdateAcqModeOptions(false);
    UpdateStartOptions(false);
    UpdateStopOptions(false);
    UpdateSpeedCombo(false);
    Relayout();
}

void CChPrefPanel::ShowControls(std::initializer_list<wxWindow*> controls, bool show)
{
    for (wxWindow* control : controls)
        control->Show(show);
}

void CChPrefPanel::Relayout()
{
    Layout();
    // SetSizeHints raises the page's minimum size to what the visible controls need.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // Rows shown (a scope mode's sweeps and delay) may need more room than the dialog gives the
    // page: it grows to keep the boxes beside them whole.
    GrowToKeepWhole(*this);
    Refresh();
}

void CChPrefPanel::UpdateAcqModeOptions(bool relayout)
{
    const int mode = m_acq_mode->GetSelection();
    // Modes 2 to 4 show the sweep count and delay; Chart, Scope:Repetitive and no selection hide
    // them.
    ShowControls({m_sweeps_label, m_sweeps, m_delay_label, m_delay, m_delay_sec}, mode >= 2);
    if (mode != 0) {
        // In every mode but Chart, recording stops after a set time. SetSelection sends no event,
        // so the time box and its unit have to be shown here as well.
        m_stop->SetSelection(1);
        m_stop_sec->Show();
        // A box that was hidden starts with the display time. One already on show keeps its
        // number, which may have been typed by the user.
        if (!m_stop_text->IsShown()) {
            m_stop_text->Show();
            m_stop_text->ChangeValue(preffields::SixDecimals(preffields::NumberIn(m_display_time)));
        }
    }
    if (relayout)
        Relayout();
}

void CChPrefPanel::UpdateStartOptions(bool relayout)
{
    if (!m_settings)
        return;
    const int selection = m_start->GetSelection();
    const int data = selection >= 0 && static_cast<size_t>(selection) < m_start_data.size()
                         ? m_start_data[static_cast<size_t>(selection)]
                         : -1;
    // The selection goes into the settings first, because the start mode read on the next line
    // decides which boxes appear.
    chpage::ApplyStartData(data, *m_settings);
    const int mode = m_settings->m_start_mode;
    // The pretrigger controls are shown first and hidden again for modes 0 and 1. Mode 3 also
    // shows both level limits, mode 1 the upper box alone, and the rest neither.
    ShowControls({m_pretrigger_check, m_pretrigger, m_pretrigger_ms}, true);
    if (mode == 3) {
        ShowControls({m_lower, m_level_label, m_upper}, true);
        m_level_label->SetLabel(_("< value <"));
    } else {
        ShowControls({m_lower, m_level_label, m_upper}, false);
        if (mode == 0 || mode == 1)
            ShowControls({m_pretrigger_check, m_pretrigger, m_pretrigger_ms}, false);
        if (mode == 1) {
            // In this mode the upper level box doubles as the waiting time, so the typed seconds
            // end up in m_trigger_high when the page is read.
            ShowControls({m_upper, m_level_label}, true);
            m_level_label->SetLabel(_("Wait (sec)"));
        }
    }
    if (relayout)
        Relayout();
}

void CChPrefPanel::UpdateStopOptions(bool relayout)
{
    if (!m_settings)
        return;
    // Outside Chart mode the stop is timed whatever the stop choice says; in Chart mode entry 1
    // decides.
    const bool timed = m_acq_mode->GetSelection() != 0 || m_stop->GetSelection() == 1;
    if (m_acq_mode->GetSelection() != 0)
        m_stop->SetSelection(1);
    ShowControls({m_stop_text, m_stop_sec}, timed);
    if (timed) {
        // The corrected time goes back into the box as well, because UpdateAcquisitionSettings
        // reads the box again after this call.
        m_settings->m_stop_mode_time = chpage::CorrectedStopTime(preffields::NumberIn(m_stop_text));
        m_stop_text->ChangeValue(preffields::SixDecimals(m_settings->m_stop_mode_time));
    }
    m_settings->m_stop_mode = timed ? 1 : 0;
    if (relayout)
        Relayout();
}

void CChPrefPanel::UpdateSpeedCombo(bool)
{
    if (!m_settings)
        return;
    // The speeds on offer depend on how many analog inputs are in use, so the inputs are counted
    // again before the list is built.
    const chpage::SpeedList list = chpage::BuildSpeedList(*m_settings, chpage::RecountAnalogInUse(*m_settings));
    m_speed_units->SetSelection(list.seconds_per_sample ? 1 : 0);
    m_speed->Clear();
    for (int entry : list.entries)
        m_speed->Append(wxString::Format(wxT("%d"), entry));
    m_speed->SetSelection(list.selection);
}

// Takes the chosen speed into the settings, and leaves the old one when the text gives no speed.
// There is no null check here: both callers have made sure of m_settings.
void CChPrefPanel::ReadSpeed()
{
    if (const auto speed = chpage::SpeedFromChoice(m_speed->GetStringSelection(), m_speed_units->GetSelection() == 1))
        m_settings->m_speed = *speed;
}

// display_time goes in as the current length and comes out as the new one; it stays untouched when
// no settings are loaded.
void CChPrefPanel::UpdateAcquisitionSettings(double& display_time)
{
    if (!m_settings)
        return;
    CAcquisitionSettings& s = *m_settings;
    s.m_trigger_low = static_cast<float>(preffields::NumberIn(m_lower));
    s.m_trigger_high = static_cast<float>(preffields::NumberIn(m_upper));
    // A display length that is no positive number would leave the chart nothing to show: the
    // current one is kept.
    const double typed_display = preffields::NumberIn(m_display_time);
    if (std::isfinite(typed_display) && typed_display > 0)
        display_time = typed_display;
    // With nothing selected the stored mode stays.
    if (m_acq_mode->GetSelection() >= 0)
        s.m_acq_mode = m_acq_mode->GetSelection();
    UpdateStartOptions(true);
    s.m_sweep_count = m_sweeps->GetValue();
    s.m_sweep_delay = static_cast<float>(preffields::NumberIn(m_delay));
    s.m_start_mode_time = m_pretrigger_check->GetValue() ? static_cast<float>(preffields::NumberIn(m_pretrigger)) : 0.0f;
    UpdateStopOptions(true);
    // This must follow UpdateStopOptions, which sets m_stop_mode and corrects the box. A stop
    // without a time is stored as -1.
    s.m_stop_mode_time = s.m_stop_mode == 0 ? -1.0f : static_cast<float>(preffields::NumberIn(m_stop_text));
    // Runs after the mode and stop time are final, since the display length is worked out from
    // both.
    display_time = chpage::DisplayLengthForStop(s.m_acq_mode, s.m_stop_mode_time, display_time);
    ReadSpeed();

    // The set is built afresh, so a channel without a row ends up not displayed.
    s.m_ch_displayed.reset();
    // The layout is used just for the rows above the computed ones. Adding or deleting a computed
    // channel does not rebuild m_layout, so its computed part may be out of date by now.
    for (size_t r = 0; r < m_layout.size() && static_cast<int>(r) < m_first_comp_row; ++r) {
        const chpage::RowBinding& b = m_layout[r];
        CChannelUnitsSettings* units = s.GetChannelUnitsSettings(b.id);
        if (!units)
            continue;
        m_rows[r]->UpdateChannelUnitsSettingsPointer();
        units->SetTitle(m_rows[r]->GetTitleText());
        s.m_ch_displayed.set(static_cast<size_t>(b.id), m_rows[r]->GetVisibleState());
    }
    // The rows switched channels on and off through their modes.
    s.UpdateUsedSets();
    for (size_t k = 0; k < s.m_comp_units.size(); ++k) {
        // Computed channel k sits k rows below the first computed row: with m_first_comp_row 5,
        // channel 2 is in row 7.
        const size_t r = static_cast<size_t>(m_first_comp_row) + k;
        if (r >= m_rows.size())
            break;
        m_rows[r]->UpdateChannelUnitsSettingsPointer();
        s.m_comp_units[k].SetTitle(m_rows[r]->GetTitleText());
        // An existing computed channel is displayed without asking its box, because clearing that
        // box deletes the channel.
        s.m_ch_displayed.set(static_cast<size_t>(CHANNEL_START_INDEX[3]) + k);
    }
}

// The index must be the current size of m_rows, because AddNewFunction gets the row back as id
// minus ROW_ID_BASE. The page owns the panel as its wxWidgets parent, so m_rows holds plain
// pointers.
CChPrefBarPanel* CChPrefPanel::CreateRow(int index)
{
    auto* row = new CChPrefBarPanel(this, ROW_ID_BASE + index);
    m_rows_sizer->Add(row, 0, wxEXPAND);
    m_rows.push_back(row);
    return row;
}

// Matches the rows to the layout, reusing panels from an earlier call and creating those that are
// short. Called with m_settings set.
void CChPrefPanel::BuildRows()
{
    CChPrefBarPanel::SetDisplaysettings(m_display);
    CChPrefBarPanel::SetDialogs(m_dialogs);
    CAcquisitionSettings& s = *m_settings;
    m_layout = chpage::ChannelRowLayout(s);
    // The first analog record holds the mode list that the analog rows share; it is null when
    // there are no analog inputs.
    CChannelUnitsSettings* first_analog = s.m_analog_units.empty() ? nullptr : &s.m_analog_units[0];
    for (size_t r = 0; r < m_layout.size(); ++r) {
        const chpage::RowBinding& b = m_layout[r];
        CChPrefBarPanel* row = r < m_rows.size() ? m_rows[r] : CreateRow(static_cast<int>(r));
        row->Show();
        const bool on = s.m_ch_displayed.test(static_cast<size_t>(b.id));
        // Without display settings the colour stays invalid, and the IsOk test below leaves the
        // row's background alone.
        wxColour colour;
        switch (b.kind) {
        case 0:
            if (m_display)
                colour = m_display->m_raw_ch_bar_color;
            row->SetChannelUnitsSettingsPointer(&s.m_analog_units[static_cast<size_t>(b.index)], nullptr, 0, b.index,
                                                on, first_analog);
            break;
        case 1:
            if (m_display)
                colour = m_display->m_dac_ch_bar_color;
            row->SetChannelUnitsSettingsPointer(&s.m_dac_units[static_cast<size_t>(b.index)], nullptr, 1, b.index, on,
                                                nullptr);
            break;
        case 2:
            if (m_display)
                colour = m_display->m_din_ch_bar_color;
            // The digital inputs share one row and one record, so the index is fixed at 0.
            row->SetChannelUnitsSettingsPointer(&s.m_din_units[0], nullptr, 2, 0, on, nullptr);
            break;
        default:
            if (m_display)
                colour = m_display->m_comp_ch_bar_color;
            row->SetChannelUnitsSettingsPointer(&s.m_comp_units[static_cast<size_t>(b.index)],
                                                &s.m_comp_settings[static_cast<size_t>(b.index)], 3, b.index, on,
                                                nullptr);
            break;
        }
        if (colour.IsOk())
            row->SetColor(colour);
    }
    m_first_comp_row = chpage::FirstComputedRow(m_layout);
    m_rows_in_use = static_cast<int>(m_layout.size());
    // Also hides panels left over from a longer layout, as they lie beyond m_rows_in_use.
    UpdateChBars();
}

// Callers must pass a row that exists and a valid k, as neither is checked. The box is ticked
// because a computed channel that exists counts as on.
void CChPrefPanel::BindComputedRow(int row, int k)
{
    CAcquisitionSettings& s = *m_settings;
    CChPrefBarPanel* bar = m_rows[static_cast<size_t>(row)];
    bar->Show();
    if (m_display)
        bar->SetColor(m_display->m_comp_ch_bar_color);
    bar->SetChannelUnitsSettingsPointer(&s.m_comp_units[static_cast<size_t>(k)],
                                        &s.m_comp_settings[static_cast<size_t>(k)], 3, k, true, nullptr);
}

void CChPrefPanel::UpdateChBars()
{
    const chpage::ScrollWindow w = chpage::ChannelScrollWindow(m_rows_in_use, m_scroll->GetThumbPosition());
    m_scroll->Show(w.scroll_bar);
    if (w.scroll_bar)
        m_scroll->SetScrollbar(w.first, w.thumb, w.range, w.page);
    // A row is visible when it is in use and inside the window: first 2 and shown 5 give rows 2 to
    // 6.
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
        m_rows[static_cast<size_t>(r)]->Show(r < m_rows_in_use && r >= w.first && r < w.first + w.shown);
}

void CChPrefPanel::OnChScroll(wxScrollEvent&)
{
    // Scrolling lays out the page without Relayout, so the dialog does not change size while the
    // user scrolls.
    UpdateChBars();
    Layout();
    Refresh();
}

// Serves both function menus of a row. The sign of m_ch_fn_change, set before the menu opened,
// tells whether to add a channel or to change the function of an existing one.
void CChPrefPanel::AddNewFunction(wxCommandEvent& event)
{
    if (!m_settings)
        return;
    const int menu_id = event.GetId();
    // Either sign gives the same row: an id of ROW_ID_BASE + 4, negated or not, yields 4.
    const int row = std::abs(CChPrefBarPanel::m_ch_fn_change) - ROW_ID_BASE;
    int channel = -1;
    if (CChPrefBarPanel::m_ch_fn_change < 1) {
        // The row limit is tested before the settings are touched, so a refused request changes
        // nothing.
        if (m_rows_in_use >= chpage::MAX_ROWS) {
            wxLogMessage(_("No more computed channels can be added."));
            return;
        }
        // The current channel is the one whose row opened the menu; it is handed over together
        // with the function. A negative result means no channel was added.
        const int k = chpage::AddCompChannel(*m_settings, menu_id, CChPrefBarPanel::m_current_ch_id);
        if (k < 0) {
            wxLogMessage(_("No more computed channels can be added."));
            return;
        }
        // A panel hidden by an earlier deletion is used again, and a new one is made when all are
        // in use.
        if (static_cast<int>(m_rows.size()) == m_rows_in_use)
            CreateRow(m_rows_in_use);
        ++m_rows_in_use;
        const int m = static_cast<int>(m_settings->m_comp_units.size());
        // The rows point into the lists of computed records, which may have moved, so all of them
        // are bound again. With 7 rows in use and 3 computed channels they are rows 4, 5 and 6.
        for (int i = 0; i < m; ++i)
            BindComputedRow(m_rows_in_use - m + i, i);
        channel = CHANNEL_START_INDEX[3] + k;
    } else {
        const int k = CChPrefBarPanel::m_current_ch_id - CHANNEL_START_INDEX[3];
        if (!chpage::ChangeCompFunction(*m_settings, k, menu_id))
            return;
        if (row >= 0 && row < static_cast<int>(m_rows.size()))
            BindComputedRow(row, k);
        channel = CHANNEL_START_INDEX[3] + k;
    }
    // OnFnSetup finds its channel through this field, which until now may have named the source
    // channel instead of the computed one.
    CChPrefBarPanel::m_current_ch_id = channel;
    wxCommandEvent setup(wxEVT_MENU, CChPrefBarPanel::ID_SETUP_FUNCTION);
    // The setup opens at once, as if chosen from the menu. The call is direct and OnFnSetup
    // ignores the event's contents.
    OnFnSetup(setup);
    UpdateChBars();
    Layout();
    Refresh();
}

// Receives every on-box click that a row passes on: a value below 1 is plain switching, a positive
// row id a computed channel to delete.
void CChPrefPanel::OnDeleteCompChannel(wxCommandEvent&)
{
    if (!m_settings)
        return;
    if (CChPrefBarPanel::m_ch_fn_change < 1) {
        // Switching an input can change the list of speeds. The present choice is saved first, so
        // the new list is built from it and not from an older speed.
        ReadSpeed();
        UpdateSpeedCombo(true);
    } else {
        const int k = CChPrefBarPanel::m_current_ch_id - CHANNEL_START_INDEX[3];
        if (!chpage::DeleteCompChannel(*m_settings, k))
            return;
        --m_rows_in_use;
        const int m = static_cast<int>(m_settings->m_comp_units.size());
        // Channels after the deleted one move down by one, so the rows are bound again. Deleting
        // channel 1 of 4 leaves 3 in the first three computed rows, and the loop below hides the
        // fourth.
        for (int i = 0; i < m; ++i)
            BindComputedRow(m_first_comp_row + i, i);
        for (int r = m_first_comp_row + m; r < static_cast<int>(m_rows.size()); ++r)
            m_rows[static_cast<size_t>(r)]->Hide();
        // The delete request has been dealt with, so the field returns to the value for plain
        // switching.
        CChPrefBarPanel::m_ch_fn_change = -1;
        if (m_on_comp_removed)
            m_on_comp_removed(k);
    }
    UpdateChBars();
    Layout();
    Refresh();
}

void CChPrefPanel::OnFnSetup(wxCommandEvent&)
{
    using chartfunctions::EDialogForm;
    if (!m_settings)
        return;
    CAcquisitionSettings& s = *m_settings;
    const int k = CChPrefBarPanel::m_current_ch_id - CHANNEL_START_INDEX[3];
    // The current channel may be no computed one, which makes k negative, so k is checked against
    // both lists before either is indexed.
    if (k < 0 || static_cast<size_t>(k) >= s.m_comp_settings.size() || static_cast<size_t>(k) >= s.m_comp_units.size())
        return;
    // Dialogs that take this copy leave the record alone; it is written back at the end if the
    // setup asks for that.
    CCompChannelSettings working = s.m_comp_settings[static_cast<size_t>(k)];
    const prefsfunctions::CPrefFunctionSetup p = prefsfunctions::PrefFunctionSetupFor(working);
    WriteTraceLine(wxString::Format(wxT("CChPrefPanel::OnFnSetup channel %d fn %d sub %d"),
                                    CChPrefBarPanel::m_current_ch_id, working.m_fn_type, working.m_sub_fn_type));
    if (p.message[0]) {
        // The fixed "%s" keeps a percent sign in the message from being read as a format.
        wxLogMessage(wxT("%s"), p.translate_message ? wxGetTranslation(p.message) : wxString(p.message));
        return;
    }
    const chartfunctions::CFunctionSetup& setup = p.setup;
    const wxString caption = setup.caption[0] ? wxGetTranslation(setup.caption) : wxString();
    const CChannelUnitsSettings& units = s.m_comp_units[static_cast<size_t>(k)];
    // The form decides what the dialog is handed: the working copy, the settings with the
    // channel's index, or both, with the document where needed. Without m_dialogs those forms open
    // nothing.
    switch (setup.form) {
    case EDialogForm::None: break;
    case EDialogForm::Record:
        if (m_dialogs)
            m_dialogs->SetupFunctionRecord(this, setup.dialog, caption, working);
        break;
    case EDialogForm::Settings:
        if (m_dialogs)
            m_dialogs->SetupFunctionSettings(this, setup.dialog, caption, setup.construct_arg, s, k);
        break;
    case EDialogForm::Document:
        if (m_dialogs)
            m_dialogs->SetupFunctionDocument(this, setup.dialog, caption, setup.construct_arg, m_document, s, k,
                                             working);
        break;
    case EDialogForm::Source:
        if (m_dialogs)
            m_dialogs->SetupFunctionSource(this, setup.dialog, caption, working, nullptr, s, k);
        break;
    case EDialogForm::Samples: {
        if (!m_dialogs)
            break;
        if (p.template_from_record) {
            // A template is scaled to the range of the channel it came from; if that has no units
            // record, the computed channel's own is used.
            const CChannelUnitsSettings* source = s.GetChannelUnitsSettings(working.m_raw_ch[0]);
            if (!source)
                source = &units;
            float range = 0, minimum = 0;
            const std::vector<float> values =
                prefsfunctions::TemplateFromExtra(working.m_extra_param, source->m_scale_max, source->m_scale_min,
                                                  range, minimum);
            // The maximum is rebuilt from minimum and range: -2 and 5 give 3. The sample pointer
            // is good just for this call, because the vector ends with the block.
            m_dialogs->SetupFunctionSamples(this, setup.dialog, caption, working, source->m_unit_name,
                                            static_cast<double>(minimum) + range, minimum, values.data(),
                                            static_cast<int>(values.size()), true);
        } else {
            // Without a stored template the dialog gets the computed channel's own range and no
            // samples.
            m_dialogs->SetupFunctionSamples(this, setup.dialog, caption, working, units.m_unit_name,
                                            static_cast<float>(units.m_scale_max),
                                            static_cast<float>(units.m_scale_min), nullptr, 0, false);
        }
        break;
    }
    case EDialogForm::Online:
        if (m_dialogs)
            m_dialogs->SetupOnlineCalculation(this, setup.dialog, caption, m_document, setup.online_slot,
                                              m_document ? m_document->GetOnlineData(setup.online_slot) : nullptr,
                                              working);
        break;
    case EDialogForm::Number: {
        // The shift is entered in whole milliseconds and converted both ways around the prompt.
        // Cancelling leaves the working copy equal to the record.
        wxNumberEntryDialog prompt(nullptr,
                                   _("The Channel Data can be time shifted to the right ( positive) or the left "
                                     "(negative)"),
                                   _("Time in msec: "), caption,
                                   chartfunctions::TimeShiftToMilliseconds(working.m_param[1]),
                                   chartfunctions::TIME_SHIFT_MIN_MS, chartfunctions::TIME_SHIFT_MAX_MS);
        if (prompt.ShowModal() == wxID_OK)
            working.m_param[1] = chartfunctions::MillisecondsToTimeShift(prompt.GetValue());
        break;
    }
    }
    // Runs after a cancelled prompt too; the record is then overwritten with the same values.
    if (p.working_copy)
        s.m_comp_settings[static_cast<size_t>(k)] = working;
}

// The handlers for user choices pass true, so the page is laid out at once for the controls that
// appeared or vanished.
void CChPrefPanel::OnAcqModeComboboxSelected(wxCommandEvent&) { UpdateAcqModeOptions(true); }

void CChPrefPanel::OnStartComboboxSelected(wxCommandEvent&) { UpdateStartOptions(true); }

void CChPrefPanel::OnStopComboboxSelected(wxCommandEvent&) { UpdateStopOptions(true); }
