/*
 * Offers the mains frequency to notch out, 50 or 60 Hz, with an optional third harmonic, and
 * carries the choice to and from a channel's record. Creation builds the controls with 60 Hz and
 * the harmonic preselected. SetDialogParameters then replaces these from m_param[1] and
 * m_param[2], and GetCompChSettingsFromDialog writes the same two slots back. Both work on the
 * controls, so the window must be created before either is called.
 */
#include "setup/ui/CNotchFilterDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "model/CCompChannelSettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CNotchFilterDialog, wxDialog);

CNotchFilterDialog::CNotchFilterDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CNotchFilterDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                const wxSize& size, long style)
{
    return CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void CNotchFilterDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP starts a group that the next button, created without it, joins, so setting one
    // button clears the other.
    m_50hz = new wxRadioButton(this, ID_50HZ, _("50 Hz Notch Filter"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_60hz = new wxRadioButton(this, ID_60HZ, _("60 Hz Notch Filter"));
    m_60hz->SetValue(true);
    m_harmonic = new wxCheckBox(this, ID_HARMONIC, _("filter 3rd harmonic"));
    m_harmonic->SetValue(true);
    top->Add(m_50hz, 0, wxALL, 5);
    top->Add(m_60hz, 0, wxALL, 5);
    top->Add(m_harmonic, 0, wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, wxALL, 5);
    top->Add(buttons, 0, wxALL, 5);
    SetSizer(top);
}

void CNotchFilterDialog::SetDialogParameters(const CCompChannelSettings* record)
{
    if (!record)
        return;
    // The exact comparison suits the value written on OK: a stored 50.0 selects 50 Hz, while 0 or
    // 50.1 selects 60 Hz.
    if (record->m_param[1] == 50.0)
        m_50hz->SetValue(true);
    else
        m_60hz->SetValue(true);
    m_harmonic->SetValue(record->m_param[2] > 0.0);
}

void CNotchFilterDialog::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    if (!record)
        return;
    // Loading and storing can normalize a record: a frequency of 55 comes back as 60, and a
    // harmonic of 3 as 1.
    record->m_param[1] = m_50hz->GetValue() ? 50.0 : 60.0;
    record->m_param[2] = m_harmonic->GetValue() ? 1.0 : 0.0;
    WriteTraceLine(wxString::Format(
        wxT("CNotchFilterDialog::GetCompChSettingsFromDialog: param1 = %f param2 = %f param3 = %f param4 = %f"),
        record->m_param[1], record->m_param[2], record->m_param[3], record->m_param[4]));
}
