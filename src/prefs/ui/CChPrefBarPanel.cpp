/*
 * Shows one channel's records in a strip of controls and turns clicks into changes of those
 * records or into requests to the page. SetChannelUnitsSettingsPointer must bind the row before
 * IsBound lets the units, colour and function handlers act. The row keeps bare pointers into the
 * settings, so it has to be bound again whenever those records may have moved. Function commands
 * picked from a popup menu reach this event table first; ids it doesn't handle propagate to the
 * parent page, which reads the two static request fields. They must therefore be set before the
 * menu opens or the event is skipped.
 */
#include "prefs/ui/CChPrefBarPanel.h"

#include <cmath>
#include <memory>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "common/SharedConstants.h"
#include "common/ui/DialogCreation.h"
#include "common/ui/NumberField.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/wxClickText.h"
#include "model/CAcquisitionSettings.h"
#include "prefs/ui/PrefTextFields.h"
#include "setup/ui/CSimpleUnitsDlg.h"

CDisplaySettings* CChPrefBarPanel::p_display_settings = nullptr;
CChartDialogs* CChPrefBarPanel::p_dialogs = nullptr;
// The sign carries the meaning: the page takes values below 1 as "add" or plain switching, and a
// positive row id as "change" or "delete".
int CChPrefBarPanel::m_ch_fn_change = 0;
int CChPrefBarPanel::m_current_ch_id = -1;

wxBEGIN_EVENT_TABLE(CChPrefBarPanel, wxPanel)
    EVT_BUTTON(CChPrefBarPanel::ID_FUNCTION, CChPrefBarPanel::OnChangeFunction)
    EVT_BUTTON(CChPrefBarPanel::ID_ADD_FUNCTION, CChPrefBarPanel::OnNewFunction)
    EVT_BUTTON(CChPrefBarPanel::ID_UNITS, CChPrefBarPanel::OnChangeUnits)
    EVT_BUTTON(CChPrefBarPanel::ID_COLOUR, CChPrefBarPanel::OnChangeColor)
    EVT_CHECKBOX(CChPrefBarPanel::ID_ON, CChPrefBarPanel::OnChangeVisible)
    EVT_MENU_RANGE(CChPrefBarPanel::ID_FIRST_OPTION, CChPrefBarPanel::ID_LAST_OPTION, CChPrefBarPanel::SetInputMode)
    EVT_MENU(CChPrefBarPanel::ID_INPUT_MANAGER, CChPrefBarPanel::OnCustomInputMode)
wxEND_EVENT_TABLE()

CChPrefBarPanel::CChPrefBarPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CreateProgramPanel(*this, parent, id, pos, size, style, [this] { CreateControls(); });
}

void CChPrefBarPanel::CreateControls()
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(row);
    m_on = new wxCheckBox(this, ID_ON, wxT("R1"));
    m_title = new wxTextCtrl(this, ID_TITLE, _("Title..."), wxDefaultPosition, wxSize(130, -1));
    m_function = new wxButton(this, ID_FUNCTION, wxT("change function"), wxDefaultPosition, wxSize(150, -1));
    m_ymax = new wxTextCtrl(this, ID_YMAX, wxT("ymax"), wxDefaultPosition, wxSize(90, -1));
    numberfield::CheckOnFocusLoss(m_ymax);
    m_ymin = new wxTextCtrl(this, ID_YMIN, wxT("ymin"), wxDefaultPosition, wxSize(90, -1));
    numberfield::CheckOnFocusLoss(m_ymin);
    m_add_function = new wxButton(this, ID_ADD_FUNCTION, _("add function"));
    m_units_button = new wxButton(this, ID_UNITS, _("Units"));
    m_colour = new wxClickText(this, ID_COLOUR, wxEmptyString, wxDefaultPosition, wxSize(50, -1));
    m_on->SetMinSize(wxSize(55, -1));
    // The order of this list is the order on screen. The swatch is added after it because it
    // expands to the row's height, while these controls are centred.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_on, m_title, m_function, m_ymax, m_ymin,
                                                              m_add_function, m_units_button})
        row->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(m_colour, 0, wxEXPAND | wxALL, 2);
}

void CChPrefBarPanel::SetChannelUnitsSettingsPointer(CChannelUnitsSettings* units, CCompChannelSettings* computed,
                                                     int kind, int number, bool on, CChannelUnitsSettings* mode_owner)
{
    m_units = units;
    m_mode_owner = mode_owner;
    // Without a record the controls keep their contents, and the null m_units makes IsBound false,
    // so the units, colour and function buttons do nothing.
    if (!units)
        return;
    // ChangeValue, unlike SetValue, sends no text event, so filling the row does not look like
    // typing.
    m_title->ChangeValue(units->GetTitle());
    m_ymax->ChangeValue(preffields::SixDecimals(units->m_scale_max));
    m_ymin->ChangeValue(preffields::SixDecimals(units->m_scale_min));
    m_colour->SetBackgroundColour(units->m_ch_colour);
    m_colour->SetOwnBackgroundColour(units->m_ch_colour);
    m_colour->SetOwnForegroundColour(units->m_ch_colour);
    m_colour->SetLabel(_("color"));
    m_kind = kind;
    // Numbers within a kind start at 0, channel ids at the kind's start index: number 2 of kind 3
    // gets CHANNEL_START_INDEX[3] + 2 and the label C3. An unknown kind gets -1, which leaves the
    // row unbound.
    m_channel_id = kind >= 0 && kind < 4 ? number + CHANNEL_START_INDEX[kind] : -1;
    m_on->SetValue(on);
    static const wxChar* const labels[] = {wxT("A%d"), wxT("S%d"), wxT("D%d"), wxT("C%d")};
    m_computed = nullptr;
    if (kind >= 0 && kind <= 2) {
        m_on->SetLabel(wxString::Format(labels[kind], number + 1));
        // Entry 0 of the option names stands for mode -1, so names are looked up one above the
        // mode: mode -1 shows entry 0, mode 2 shows entry 3.
        ShowOption(std::max(units->m_mode_index + 1, 0));
    } else if (kind == 3) {
        m_on->SetLabel(wxString::Format(labels[kind], number + 1));
        m_computed = computed;
        m_function->SetLabel(computed ? computed->m_label : wxString());
    } else {
        m_function->SetLabel(_("Change Function"));
    }
    Refresh();
}

// An entry outside the option names leaves the button's present label.
void CChPrefBarPanel::ShowOption(int entry)
{
    if (m_units && entry >= 0 && static_cast<size_t>(entry) < m_units->m_option_names.size())
        m_function->SetLabel(m_units->m_option_names[static_cast<size_t>(entry)]);
}

void CChPrefBarPanel::UpdateChannelUnitsSettingsPointer()
{
    if (!m_units)
        return;
    m_units->m_scale_max = preffields::NumberIn(m_ymax);
    m_units->m_scale_min = preffields::NumberIn(m_ymin);
}

bool CChPrefBarPanel::GetVisibleState() const { return m_on->GetValue(); }

wxString CChPrefBarPanel::GetTitleText() const { return m_title->GetValue(); }

wxString CChPrefBarPanel::GetFunctionLabel() const { return m_function->GetLabel(); }

void CChPrefBarPanel::SetColor(const wxColour& colour)
{
    SetBackgroundColour(colour);
    // The swatch shows the channel's own colour, so it is left out of the bar colour.
    for (wxWindow* child : GetChildren())
        if (child != m_colour)
            child->SetBackgroundColour(colour);
    Refresh();
}

void CChPrefBarPanel::OnChangeVisible(wxCommandEvent& event)
{
    // Both fields are set before Skip passes the event on, because the page's check-box handler
    // reads them.
    m_current_ch_id = m_channel_id;
    m_ch_fn_change = -1;
    if (m_on->GetValue()) {
        if (m_kind == 3) {
            if (m_units)
                m_units->m_mode_index = 0;
        } else if (m_units && m_units->m_mode_index < 0) {
            // Just a switched-off input gets the first mode; one that already has a mode keeps it.
            m_units->m_mode_index = 0;
            ShowOption(1);
        }
    } else if (m_kind == 3) {
        if (m_channel_id < 0)
            return; // an unbound computed row: nothing to delete
        // The positive id makes the page delete this computed channel, whereas other rows are
        // switched off through mode -1.
        m_ch_fn_change = GetId();
    } else if (m_units) {
        m_units->m_mode_index = -1;
        ShowOption(0);
    }
    // Without Skip the page would not see the event, and neither the deletion nor the new speed
    // list would follow.
    event.Skip();
}

void CChPrefBarPanel::OnChangeUnits(wxCommandEvent&)
{
    if (!IsBound())
        return;
    m_ch_fn_change = GetId();
    m_current_ch_id = m_channel_id;
    CSimpleUnitsDlg dialog(this, m_units, wxID_ANY, _("Simple Units Conversion"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    const double s0 = m_units->m_cal_slope;
    const double o0 = m_units->m_cal_offset;
    const double s1 = dialog.GetSlope();
    const double o1 = dialog.GetOffset();
    // The range stays in displayed units: back to raw values with the old calibration, forward
    // with the new one. A record without a usable old slope keeps its range.
    if (s0 != 0.0 && std::isfinite(s0)) {
        // With old slope 2 and offset 1, a maximum of 11 is raw 5 and a minimum of 1 is raw 0. New
        // slope -4 and offset 3 turn them into -17 and 3; the swap below then restores maximum 3
        // and minimum -17.
        double top = o1 + s1 * (m_units->m_scale_max - o0) / s0;
        double bottom = o1 + s1 * (m_units->m_scale_min - o0) / s0;
        if (top < bottom)
            std::swap(top, bottom);
        m_units->m_scale_max = top;
        m_units->m_scale_min = bottom;
    }
    m_units->m_cal_slope = s1;
    m_units->m_cal_offset = o1;
    m_units->m_unit_name = dialog.GetUnitName();
    // The boxes must follow the record, since UpdateChannelUnitsSettingsPointer later copies them
    // back into it.
    m_ymax->ChangeValue(preffields::SixDecimals(m_units->m_scale_max));
    m_ymin->ChangeValue(preffields::SixDecimals(m_units->m_scale_min));
}

void CChPrefBarPanel::OnChangeColor(wxCommandEvent&)
{
    if (!IsBound())
        return;
    m_ch_fn_change = GetId();
    wxColourData data;
    data.SetColour(m_units->m_ch_colour);
    wxColourDialog dialog(this, &data);
    dialog.SetTitle(_("Choose the Channel color"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_units->m_ch_colour = dialog.GetColourData().GetColour();
    m_colour->SetBackgroundColour(m_units->m_ch_colour);
    m_colour->SetOwnForegroundColour(m_units->m_ch_colour);
    m_colour->Refresh();
}

void CChPrefBarPanel::OnNewFunction(wxCommandEvent&)
{
    if (!IsBound())
        return;
    // The negative id asks the page for a new channel computed from this one. It is set before
    // PopupMenu, which returns after the menu is dismissed.
    m_ch_fn_change = -GetId();
    m_current_ch_id = m_channel_id;
    wxMenu menu;
    AppResources::CreateFunctionMenu(&menu, p_display_settings);
    PopupMenu(&menu);
}

void CChPrefBarPanel::OnChangeFunction(wxCommandEvent&)
{
    if (!IsBound())
        return;
    m_ch_fn_change = GetId();
    m_current_ch_id = m_channel_id;
    // m_computed is null unless the row is of kind 3. The menu belongs to this function and is
    // freed on return; a null menu means there is nothing to pop up.
    std::unique_ptr<wxMenu> menu(AppResources::CreateModeMenu(m_computed, m_units, p_display_settings));
    if (menu)
        PopupMenu(menu.get());
}

void CChPrefBarPanel::SetInputMode(wxCommandEvent& event)
{
    if (!m_units)
        return;
    // Menu ids count entries from ID_FIRST_OPTION: 11135 is entry 0 and stores mode -1, 11138 is
    // entry 3 and stores mode 2.
    const int i = event.GetId() - ID_FIRST_OPTION;
    m_units->m_mode_index = i - 1;
    ShowOption(i);
}

void CChPrefBarPanel::OnCustomInputMode(wxCommandEvent&)
{
    if (!m_units)
        return;
    if (!m_mode_owner)
        m_mode_owner = m_units;
    const int type = m_units->GetChModeType();
    // A record of type 5 edits its own mode list; other types edit the list of the shared owner,
    // or their own when the row was bound without one.
    CChannelUnitsSettings* owner = type == 5 ? m_units : m_mode_owner;
    std::vector<CChannelMode> edited;
    int chosen = m_units->m_mode_index;
    if (!p_dialogs ||
        !p_dialogs->InputManager(this, owner->GetChannelModeVector(), m_units->m_mode_index, type, edited, chosen))
        return;
    owner->SetChannelModeVector(edited, false);
    // The row's record needs the same list as the owner, because m_mode_index below is an index
    // into it.
    if (owner != m_units)
        m_units->SetChannelModeVector(edited, false);
    m_units->m_mode_index = chosen;
    ShowOption(chosen + 1);
}
