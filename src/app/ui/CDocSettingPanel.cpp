/*
 * Edits four fields of a settings record in a two-column grid. SetDialogParameters stores the
 * whole record in m_info and fills the controls from it; GetSettingInfo writes the controls'
 * values over the same fields of m_info and returns a copy. Create has to come before both for the
 * fields to be shown and edited.
 */
#include "app/ui/CDocSettingPanel.h"

#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CDocSettingPanel, wxPanel);

CDocSettingPanel::CDocSettingPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CDocSettingPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    CreateControls();
    Centre();
    return true;
}

void CDocSettingPanel::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    grid->AddGrowableCol(1);
    // Rows count from 0, so 1 and 3 are the multi-line aim and notes, which share the spare
    // height. Adding a row above them means changing these numbers.
    grid->AddGrowableRow(1);
    grid->AddGrowableRow(3);
    column->Add(grid, 1, wxGROW | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Author")), 0, wxALL, 5);
    m_author = new wxTextCtrl(this, 16528, wxEmptyString, wxDefaultPosition, wxSize(100, -1));
    grid->Add(m_author, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Aim")), 0, wxALL, 5);
    m_aim = new wxTextCtrl(this, 16529, wxEmptyString, wxDefaultPosition, wxSize(200, -1), wxTE_MULTILINE);
    grid->Add(m_aim, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Difficulty")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_difficulty = new wxSpinCtrl(this, 16530, wxT("1"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 10, 1);
    grid->Add(m_difficulty, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Notes")), 0, wxALL, 5);
    m_notes = new wxTextCtrl(this, 16531, wxEmptyString, wxDefaultPosition, wxSize(300, 70), wxTE_MULTILINE);
    grid->Add(m_notes, 0, wxGROW | wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void CDocSettingPanel::SetDialogParameters(CSettingInfo info)
{
    m_info = info;
    // The record is already kept at this point, but Create does not copy it into the controls.
    // After a call made too early, call again once the controls exist, or GetSettingInfo
    // overwrites the four fields with the controls' initial values.
    if (!m_author)
        return;
    m_author->ChangeValue(m_info.GetAuthor());
    m_aim->ChangeValue(m_info.GetAim());
    m_difficulty->SetValue(m_info.GetDifficulty());
    m_notes->ChangeValue(m_info.GetNotes());
}

CSettingInfo CDocSettingPanel::GetSettingInfo()
{
    // One pointer stands for all four controls, since CreateControls makes them together. Before
    // that the kept record is returned as it is.
    if (m_author) {
        m_info.SetAim(m_aim->GetValue());
        m_info.SetNotes(m_notes->GetValue());
        m_info.SetAuthor(m_author->GetValue());
        m_info.SetDifficulty(m_difficulty->GetValue());
    }
    return m_info;
}
