/*
 * Builds a row of four number fields with OK and Cancel buttons, and turns the typed text into
 * seconds on request. Construction has two stages: Init clears the values and control pointers,
 * then Create makes the window and has CreateControls fill it. GetTime reads the live controls, so
 * it needs a created dialog that still exists.
 */
#include "windows/ui/CGoToTimeDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/DialogCreation.h"
#include "windows/GoToTimeRules.h"

wxIMPLEMENT_DYNAMIC_CLASS(CGoToTimeDialog, wxDialog);

CGoToTimeDialog::CGoToTimeDialog()
{
    Init();
}

CGoToTimeDialog::CGoToTimeDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    // Init has to come first: run after Create, it would reset the control pointers that
    // CreateControls had just stored.
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CGoToTimeDialog::Init()
{
    m_days = m_hours = m_minutes = m_seconds = 0;
    m_days_ctrl = m_hours_ctrl = m_minutes_ctrl = m_seconds_ctrl = nullptr;
}

bool CGoToTimeDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    // The controls are passed as a callback because they need this dialog as an existing parent
    // window.
    return CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void CGoToTimeDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    row->Add(new wxStaticText(this, wxID_STATIC, _("Go To Time:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Wide enough for five digits in the theme's font (30 pixels show one).
    const int width = std::max(30, GetTextExtent(wxT("00000")).x + 20);
    // Adds one field with its unit label and returns the text control, so the caller can keep the
    // pointer. The width has a floor of 30: digits measuring 35 pixels give 55, digits measuring 5
    // still give 30.
    const auto field = [this, row, width](int id, const wxString& unit) {
        auto* text = new wxTextCtrl(this, id, _("0"), wxDefaultPosition, wxSize(width, -1));
        row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 5);
        row->Add(new wxStaticText(this, wxID_STATIC, unit), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        row->AddSpacer(15);
        return text;
    };
    // Creation order sets both the left-to-right layout and the tab order.
    m_days_ctrl = field(ID_DAYS, _("days"));
    m_hours_ctrl = field(ID_HOURS, _("hrs"));
    m_minutes_ctrl = field(ID_MINUTES, _("min"));
    m_seconds_ctrl = field(ID_SECONDS, _("sec"));

    auto* buttons = new wxStdDialogButtonSizer;
    // The stock ids let wxDialog close itself with wxID_OK or wxID_CANCEL without handlers here.
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

long CGoToTimeDialog::GetTime()
{
    m_days = gototime::ReadField(m_days_ctrl->GetValue());
    m_hours = gototime::ReadField(m_hours_ctrl->GetValue());
    m_minutes = gototime::ReadField(m_minutes_ctrl->GetValue());
    m_seconds = gototime::ReadField(m_seconds_ctrl->GetValue());
    // For example, 1 day, 2 hours, 3 minutes and 4 seconds give 86400 + 7200 + 180 + 4 = 93784.
    return gototime::TotalSeconds(m_days, m_hours, m_minutes, m_seconds);
}
