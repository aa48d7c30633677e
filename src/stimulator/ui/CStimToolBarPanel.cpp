/*
 * Runs a toolbar for editing stimulator records and sending apply commands. It keeps its own
 * vector of records and shows one at a time, through a label and a spin control per parameter row.
 * SetDacSettings takes in the records and loads the first; each load rebuilds the protocol list,
 * has a layout computed for the selected protocol and lets that layout decide which rows appear,
 * with what ranges. UpdateDACSettings carries the control values back into the shown record and
 * hands out the whole vector. The selection in the stimulator combobox decides which record is
 * shown, so it has to be set before a load.
 */
#include "stimulator/ui/CStimToolBarPanel.h"

#include <algorithm>
#include <memory>

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/wrapsizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "common/ChoiceLists.h"
#include "common/ui/CFloatSpin.h"
#include "common/ui/mmMultiButton.h"
#include "stimulator/ui/StimChoiceCodes.h"

using namespace stimlayout;

wxIMPLEMENT_DYNAMIC_CLASS(CStimToolBarPanel, wxPanel);

// The apply button reports under one id in two ways: a plain click, and a drop-down toggle that
// opens the menu. The spin controls are absent here because CreateControls binds them one by one.
wxBEGIN_EVENT_TABLE(CStimToolBarPanel, wxPanel)
    EVT_COMBOBOX(CStimToolBarPanel::ID_STIM_CHOICE, CStimToolBarPanel::OnStimulatorChanged)
    EVT_COMBOBOX(CStimToolBarPanel::ID_PROTOCOL_CHOICE, CStimToolBarPanel::OnProtocolChanged)
    EVT_BUTTON(CStimToolBarPanel::ID_APPLY, CStimToolBarPanel::OnApplyButtonClick)
    EVT_MM_DROP_TOGGLE(CStimToolBarPanel::ID_APPLY, CStimToolBarPanel::OnStimApplyMenu)
wxEND_EVENT_TABLE()

namespace {

// One hook is shared by all toolbars and created on first use. It starts empty, and an empty hook
// means the menu really pops up.
CStimToolBarPanel::PopupHook& ToolbarPopupHook()
{
    static CStimToolBarPanel::PopupHook hook;
    return hook;
}

} // namespace

void CStimToolBarPanel::SetPopupHook(PopupHook hook)
{
    ToolbarPopupHook() = std::move(hook);
}

CStimToolBarPanel::CStimToolBarPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

// Every row pointer starts null, so a row that gets no control can be recognised later by
// ApplyLayout and SpinValue.
void CStimToolBarPanel::Init()
{
    m_apply_button = nullptr;
    m_stim_choice = nullptr;
    m_protocol_choice = nullptr;
    for (int i = 0; i < ROW_TOTAL; ++i) {
        m_controls[i] = nullptr;
        m_labels[i] = nullptr;
    }
}

// When the base window cannot be created, this returns before any control exists, and the pointers
// stay null.
bool CStimToolBarPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    CreateControls();
    // Until settings arrive the toolbar shows the "Off" layout: the button and the two choices.
    // Its size follows the groups a layout shows, so no minimum size is fixed here.
    StimProtocolChanged(nullptr);
    if (GetSizer())
        GetSizer()->Fit(this);
    Centre();
    return true;
}

// The order of the Add calls is the order on screen. The controls are children of this panel,
// which destroys them, so the stored pointers own nothing.
void CStimToolBarPanel::CreateControls()
{
    // The groups run on in a second row where the window is too narrow for one, so no control is
    // squeezed.
    auto* row = new wxWrapSizer(wxHORIZONTAL);
    SetSizer(row);
    const int flags = wxALIGN_CENTER_VERTICAL | wxALL;

    m_apply_button = new mmMultiButton(this, ID_APPLY, _("Apply"), wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                       mmMB_DROPDOWN | mmMB_AUTODRAW | wxBORDER_NONE);
    row->Add(m_apply_button, 0, flags, 2);

    // A placeholder entry; SetDacSettings clears the list and adds one entry per record.
    const wxString first_stim[] = {_("Stim 1")};
    m_stim_choice = new wxComboBox(this, ID_STIM_CHOICE, first_stim[0], wxDefaultPosition, wxDefaultSize, 1,
                                   first_stim, wxCB_READONLY);
    row->Add(m_stim_choice, 0, flags, 2);
    wxString protocols[5];
    for (int i = 0; i < 5; ++i)
        protocols[i] = wxGetTranslation(m_stim_protocols_comboStrings[i]);
    m_protocol_choice = new wxComboBox(this, ID_PROTOCOL_CHOICE, protocols[0], wxDefaultPosition, wxDefaultSize, 5,
                                       protocols, wxCB_READONLY);
    row->Add(m_protocol_choice, 0, flags, 2);

    struct Group
    {
        Row row;
        int id;
        const char* label;
        // True makes a wxSpinCtrl, false a CFloatSpin.
        bool integer;
        int max;
        int initial;
    };
    // LoadFromAcqSettings casts the controls statically, so the `integer` column must stay in step
    // with it: ROW_COUNT and ROW_TRAINS as wxSpinCtrl, the other rows it casts as CFloatSpin.
    // Labels are stored untranslated because the table is static; they are translated as each
    // control is made.
    static const Group groups[] = {
        {ROW_AMPLITUDE, ID_AMPLITUDE, "Amp", false, 1000, 0},
        {ROW_STOP_AMPLITUDE, ID_SECOND_AMPLITUDE, "A2", false, 1000, 0},
        {ROW_RISE_TIME, ID_RISE_TIME, "Rise time", false, 1000, 0},
        {ROW_COUNT, ID_COUNT, "#P:", true, 1000, 1},
        {ROW_WIDTH, ID_WIDTH, "W(ms)", false, 1000, 0},
        {ROW_FREQUENCY, ID_FREQUENCY, "Frequency", false, 1000, 0},
        {ROW_TRAINS, ID_REPEAT, "#R", true, 1000, 1},
        {ROW_INTER, ID_INTER, "IP Dur:", false, 1000, 1},
        {ROW_DELTA_ON, ID_S2, "S2 time", false, 1000, 1},
        {ROW_DELTA_OFF, ID_S3, "S3 time", false, 1000, 1},
        {ROW_HOLDING, ID_HOLDING, "HP", false, 100, 1},
    };
    for (const Group& g : groups) {
        auto* label = new wxStaticText(this, wxID_STATIC, wxGetTranslation(g.label));
        wxWindow* control = nullptr;
        if (g.integer) {
            control = new wxSpinCtrl(this, g.id, wxString::Format(wxT("%d"), g.initial), wxDefaultPosition,
                                     wxDefaultSize, wxSP_ARROW_KEYS, 0, g.max, g.initial);
            // The two spin classes send different event types, so each gets its own binding, and
            // both end in OnSpinUpdated.
            control->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent& e) { OnSpinUpdated(e); });
        } else {
            control = new CFloatSpin(this, g.id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                     g.max, g.initial, -1);
            control->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent& e) { OnSpinUpdated(e); });
        }
        row->Add(label, 0, flags, 2);
        row->Add(control, 0, flags, 2);
        m_labels[g.row] = label;
        m_controls[g.row] = control;
    }
    // The visible label is only "HP", so the full term goes into the help and tooltip. ApplyLayout
    // leaves it alone unless a layout brings its own tip.
    m_labels[ROW_HOLDING]->SetHelpText(_("Holding Potential"));
    m_labels[ROW_HOLDING]->SetToolTip(_("Holding Potential"));
    m_controls[ROW_HOLDING]->SetHelpText(_("Holding Potential"));
    m_controls[ROW_HOLDING]->SetToolTip(_("Holding Potential"));
}

// Gives true when at least one record has a protocol above 0: protocols 0 and 2 give true, 0 and 0
// give false. With an empty vector the combobox has no selection, so the load stops early and the
// result is false.
bool CStimToolBarPanel::SetDacSettings(std::vector<CDacChannelSettings> settings)
{
    m_stim_settings = std::move(settings);
    m_stim_choice->Clear();
    bool active = false;
    for (size_t i = 0; i < m_stim_settings.size(); ++i) {
        m_stim_choice->Append(wxString::Format(wxT("%s %d"), _("Stim"), static_cast<int>(i + 1)));
        if (m_stim_settings[i].m_protocol > 0)
            active = true;
    }
    const bool several = m_stim_settings.size() > 1;
    m_stim_choice->Show(several);
    const wxString tip = several ? _("hold shift key to fire all stimulators") : wxString();
    m_apply_button->SetHelpText(tip);
    // The tip may remain from an earlier call with several stimulators, so it is removed rather
    // than just not set.
    if (tip.empty())
        m_apply_button->UnsetToolTip();
    else
        m_apply_button->SetToolTip(tip);
    m_stim_index = 0;
    if (!m_stim_settings.empty())
        m_stim_choice->SetSelection(0);
    LoadFromAcqSettings();
    Layout();
    return active;
}

// Null when nothing is selected (index -1) or the index is past the end. The pointer goes into
// m_stim_settings and must not be kept across SetDacSettings, which replaces the contents.
CDacChannelSettings* CStimToolBarPanel::ShownRecord()
{
    if (m_stim_index < 0 || static_cast<size_t>(m_stim_index) >= m_stim_settings.size())
        return nullptr;
    return &m_stim_settings[static_cast<size_t>(m_stim_index)];
}

int CStimToolBarPanel::SelectedProtocol() const
{
    return stimchoices::SelectedCode(m_protocol_choice, 0);
}

// Gives false, with the other controls untouched, when no record is selected. The layout runs
// first because it may set ranges and values of its own; the record's fields are then written over
// them. Width, frequency and inter-train values are not written here, so they can come only from
// the layout.
bool CStimToolBarPanel::LoadFromAcqSettings()
{
    m_stim_index = m_stim_choice->GetSelection();
    CDacChannelSettings* r = ShownRecord();
    if (!r)
        return false;

    // A protocol the device does not list selects nothing: the Off layout runs and sets it.
    stimchoices::FillCodes(m_protocol_choice, ProtocolChoices(r->m_limits.m_protocol_mask));
    stimchoices::SelectCode(m_protocol_choice, r->m_protocol);
    StimProtocolChanged(r);

    auto* amp = static_cast<CFloatSpin*>(m_controls[ROW_AMPLITUDE]);
    auto* amp2 = static_cast<CFloatSpin*>(m_controls[ROW_STOP_AMPLITUDE]);
    auto* holding = static_cast<CFloatSpin*>(m_controls[ROW_HOLDING]);
    const DAC_Common_Limits& lim = r->m_limits;
    // These three rows share the record's amplitude limits and step. The 0 to 100 range the
    // holding spin was created with is replaced here, before its value is set.
    for (CFloatSpin* spin : {amp, amp2, holding}) {
        spin->SetRange(Shown(lim.m_min_amplitude), Shown(lim.m_max_amplitude));
        spin->SetIncrement(Shown(r->m_amplitude_step));
    }
    amp->SetValue(Shown(r->m_amplitude));
    amp2->SetValue(Shown(r->m_stop_amplitude));
    holding->SetValue(Shown(r->m_holding_potential));
    static_cast<wxSpinCtrl*>(m_controls[ROW_COUNT])->SetValue(r->m_num_pulses);
    auto* repeat = static_cast<wxSpinCtrl*>(m_controls[ROW_TRAINS]);
    // Keeps the upper bound from falling below the lower one: a limit of -1 gives the range 0 to
    // 0.
    repeat->SetRange(0, std::max(0, lim.m_max_trains));
    repeat->SetValue(r->m_num_trains);
    auto* rise = static_cast<CFloatSpin*>(m_controls[ROW_RISE_TIME]);
    rise->SetIncrement(Shown(r->m_time_step));
    rise->SetValue(Shown(r->m_rise_time));

    stimchoices::SelectCode(m_protocol_choice, r->m_protocol);
    static_cast<CFloatSpin*>(m_controls[ROW_DELTA_ON])->SetValue(Shown(r->m_delta_pulse_width));
    static_cast<CFloatSpin*>(m_controls[ROW_DELTA_OFF])->SetValue(Shown(r->m_delta_time_off));
    return true;
}

// The layout follows the combobox, not the record's m_protocol, which changes only in
// UpdateDACSettings. The record may be null, as it is during Create.
void CStimToolBarPanel::StimProtocolChanged(CDacChannelSettings* record)
{
    ApplyLayout(ToolbarLayout(SelectedProtocol(), record));
    // The groups shown decide the toolbar's width: the parent gives it the new size.
    InvalidateBestSize();
    if (GetParent() && GetParent()->GetSizer())
        GetParent()->Layout();
    Layout();
    Refresh();
}

// Applies only what a layout row states: KEEP leaves the visibility as it is, an empty label or
// tip leaves the old text, and range and value change only when flagged.
void CStimToolBarPanel::ApplyLayout(const CLayout& layout)
{
    for (int i = 0; i < ROW_TOTAL; ++i) {
        wxWindow* control = m_controls[i];
        wxStaticText* label = m_labels[i];
        // Label and control are stored together, so this one test covers both pointers.
        if (!control)
            continue;
        const CRowLayout& row = layout.rows[i];
        if (row.visibility != CRowLayout::KEEP) {
            control->Show(row.visibility == CRowLayout::SHOW);
            label->Show(row.visibility == CRowLayout::SHOW);
        }
        if (!row.label.empty())
            label->SetLabel(row.label);
        if (!row.tip.empty()) {
            for (wxWindow* w : {static_cast<wxWindow*>(label), control}) {
                w->SetHelpText(row.tip);
                w->SetToolTip(row.tip);
            }
        }
        if (auto* spin = dynamic_cast<CFloatSpin*>(control)) {
            // The range must come before the value, which is clamped to the spin's current limits.
            // With a new range of 0 to 100, a value of 250 shows as 100.
            if (row.ranged) {
                spin->SetRange(row.min, row.max);
                spin->SetIncrement(row.increment);
            }
            if (row.valued)
                spin->SetValue(std::clamp(row.value, spin->GetMin(), spin->GetMax()));
        } else if (auto* ispin = dynamic_cast<wxSpinCtrl*>(control)) {
            // Whole-number spins drop the fraction before clamping, so 3.7 becomes 3, and the
            // row's increment is not used.
            if (row.ranged)
                ispin->SetRange(static_cast<int>(row.min), static_cast<int>(row.max));
            if (row.valued)
                ispin->SetValue(std::clamp(static_cast<int>(row.value), ispin->GetMin(), ispin->GetMax()));
        }
    }
}

// A row without a control fails both casts, since its pointer is null, and reads as 0.
double CStimToolBarPanel::SpinValue(Row row) const
{
    if (auto* spin = dynamic_cast<CFloatSpin*>(m_controls[row]))
        return spin->GetValue();
    if (auto* ispin = dynamic_cast<wxSpinCtrl*>(m_controls[row]))
        return ispin->GetValue();
    return 0.0;
}

// Stores into the shown record only and returns a reference to the panel's own vector, unchanged
// when no record is shown. Hidden rows are read too, so whatever their spins hold is stored as
// well.
std::vector<CDacChannelSettings>& CStimToolBarPanel::UpdateDACSettings()
{
    CDacChannelSettings* r = ShownRecord();
    if (!r)
        return m_stim_settings;
    r->m_amplitude = static_cast<float>(SpinValue(ROW_AMPLITUDE));
    r->m_stop_amplitude = static_cast<float>(SpinValue(ROW_STOP_AMPLITUDE));
    r->m_num_pulses = static_cast<int>(SpinValue(ROW_COUNT));
    // The record's own unit bits say how the toolbar shows its times.
    CTimeEntry entry;
    entry.width = SpinValue(ROW_WIDTH);
    // Bit 2 stands for the width, 4 for the time off and 8 for the inter-train time. Flags of 6
    // therefore mean width and time off in seconds, but not the inter-train time.
    entry.width_seconds = (r->m_entry_flags & 2u) != 0;
    entry.frequency_or_off = SpinValue(ROW_FREQUENCY);
    entry.off_seconds = (r->m_entry_flags & 4u) != 0;
    entry.inter = SpinValue(ROW_INTER);
    entry.inter_seconds = (r->m_entry_flags & 8u) != 0;
    StoreTimes(*r, entry);
    r->m_num_trains = static_cast<int>(SpinValue(ROW_TRAINS));
    r->m_protocol = SelectedProtocol();
    r->m_holding_potential = static_cast<float>(SpinValue(ROW_HOLDING));
    r->m_rise_time = static_cast<float>(SpinValue(ROW_RISE_TIME));
    r->m_delta_pulse_width = static_cast<float>(SpinValue(ROW_DELTA_ON));
    r->m_delta_time_off = static_cast<float>(SpinValue(ROW_DELTA_OFF));
    return m_stim_settings;
}

// Only the caption changes; the button keeps its id, so the parent receives the same command in
// both modes. The new text may differ in width, hence the layout.
void CStimToolBarPanel::ChangeRecordingMode(bool recording)
{
    m_apply_button->SetLabel(recording ? _("Fire") : _("Apply"));
    Layout();
}

// The caller owns the menu; null means no record is shown. One stimulator without the feature bit
// gets "Stop" alone, while several with it get all five entries.
wxMenu* CStimToolBarPanel::BuildApplyMenu() const
{
    if (m_stim_index < 0 || static_cast<size_t>(m_stim_index) >= m_stim_settings.size())
        return nullptr;
    const bool several = m_stim_settings.size() > 1;
    // Only the shown record's features are asked, and they decide "Apply All Now" too.
    const bool now = (m_stim_settings[static_cast<size_t>(m_stim_index)].m_limits.m_features & 8u) != 0;
    auto* menu = new wxMenu;
    menu->Append(ID_STOP, _("Stop"));
    if (several) {
        menu->Append(ID_APPLY_ALL, _("Apply All"));
        menu->Append(ID_STOP_ALL, _("Stop All"));
    }
    if (now) {
        menu->Append(ID_APPLY_NOW, _("Apply Now"));
        if (several)
            menu->Append(ID_APPLY_ALL_NOW, _("Apply All Now"));
    }
    return menu;
}

void CStimToolBarPanel::OnStimulatorChanged(wxCommandEvent&)
{
    LoadFromAcqSettings();
}

// Switches the layout without reloading the record, so a control keeps its present value unless
// the new layout supplies one.
void CStimToolBarPanel::OnProtocolChanged(wxCommandEvent&)
{
    m_stim_index = m_stim_choice->GetSelection();
    StimProtocolChanged(ShownRecord());
}

void CStimToolBarPanel::OnApplyButtonClick(wxCommandEvent& event)
{
    // The parent carries the command out.
    event.Skip();
}

// The menu is freed on return. That suits PopupMenu, which comes back only after the menu is
// dismissed, but a hook must not keep the reference it is given.
void CStimToolBarPanel::OnStimApplyMenu(wxCommandEvent&)
{
    std::unique_ptr<wxMenu> menu(BuildApplyMenu());
    if (!menu)
        return;
    // The chosen entry travels to the parent as a menu command.
    if (ToolbarPopupHook())
        ToolbarPopupHook()(*this, *menu);
    else
        PopupMenu(menu.get());
}
