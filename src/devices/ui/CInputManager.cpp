/*
 * Puts a window around CInputModeEditor, which holds the modes, the lists and the rules for
 * changing them. A caller hands in modes with UpdateDialogWithData, the handlers pass each user
 * action to the editor, and ShowEditor copies the editor's state back into the controls. The base
 * class does nearly all of this; the two derived dialogs choose the editor's form, and with it the
 * row order and the driven-ground box, and differ in how they load and return the modes. After OK
 * the caller reads GetDataFromDialog and m_current_mode.
 */
#include "devices/ui/CInputManager.h"
#include "common/MessageCaption.h"

#include <cstdint>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

wxIMPLEMENT_DYNAMIC_CLASS(CInputManagerCraneBio, wxDialog);
wxIMPLEMENT_DYNAMIC_CLASS(CInputManager, wxDialog);

namespace {

// Rebuilds a combo from the editor's list. The item's number is stored in the client-data pointer
// itself, by way of intptr_t to match the pointer's width; it points to nothing and must not be
// dereferenced or freed. A negative selection leaves the combo with nothing selected. SetSelection
// sends no wxEVT_COMBOBOX, so a refill is not mistaken for a choice by the user.
void FillCombo(wxComboBox* combo, const CInputModeCombo& list)
{
    combo->Clear();
    for (const CInputModeCombo::Item& item : list.items)
        combo->Append(item.text, reinterpret_cast<void*>(static_cast<std::intptr_t>(item.data)));
    combo->SetSelection(list.selection >= 0 ? list.selection : wxNOT_FOUND);
}

} // namespace

bool CInputManagerBase::CreateDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    // The lists are filled before SetSizeHints measures the layout, so the minimum size takes the
    // filled combos into account.
    ShowEditor();
    GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void CInputManagerBase::AddValueRow(wxSizer* grid, const wxString& label, wxComboBox* combo, const wxString& unit)
{
    grid->Add(new wxStaticText(this, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(combo, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, unit), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void CInputManagerBase::CreateControls()
{
    // The form is fixed when the base class is constructed, so this choice holds for the dialog's
    // lifetime.
    const bool plain = m_editor.GetForm() == CInputModeEditor::Form::Plain;
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* mode_row = new wxBoxSizer(wxHORIZONTAL);
    mode_row->Add(new wxStaticText(this, wxID_STATIC, _("Current Mode :")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_mode_combo = new wxComboBox(this, ID_MODE_COMBO, wxString(), wxDefaultPosition, wxSize(200, -1), 0, nullptr,
                                  wxCB_READONLY);
    mode_row->Add(m_mode_combo, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(mode_row, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_RENAME, _("Rename")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_NEW, _("New")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_DELETE, _("Delete")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_SAVE, _("Save")), 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);

    // The three value combos are created once for both forms; only the order in which they enter
    // the grid differs below.
    m_range_combo = new wxComboBox(this, ID_RANGE_COMBO, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxCB_READONLY);
    m_hp_combo =
        new wxComboBox(this, ID_HP_COMBO, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    m_lp_combo =
        new wxComboBox(this, ID_LP_COMBO, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    // Three columns: label, combo and unit. Only the combo column takes up extra width, so
    // AddValueRow must add exactly three items per row.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    grid->AddGrowableCol(1);
    const wxString hz = _("Hz");
    if (plain) {
        AddValueRow(grid, _("Input Range"), m_range_combo, _("mV"));
        AddValueRow(grid, _("High pass Filter"), m_hp_combo, hz);
        AddValueRow(grid, _("Low Pass Filter"), m_lp_combo, hz);
    } else {
        AddValueRow(grid, _("High pass Filter"), m_hp_combo, hz);
        AddValueRow(grid, _("Low Pass Filter"), m_lp_combo, hz);
        AddValueRow(grid, _("Input Range= +/-"), m_range_combo, _("mV"));
    }
    top->Add(grid, 0, wxEXPAND | wxALL, 5);
    // In the bio-amplifier form the pointer stays null, which is why ShowEditor tests it before
    // use.
    if (plain) {
        m_driven_ground_check = new wxCheckBox(this, ID_DRIVEN_GROUND, _("Driven Ground"));
        top->Add(m_driven_ground_check, 0, wxALL, 5);
        m_driven_ground_check->Bind(wxEVT_CHECKBOX, &CInputManagerBase::OnDrivenGround, this);
    }

    auto* ok_row = new wxStdDialogButtonSizer;
    ok_row->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    ok_row->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    ok_row->Realize();
    top->Add(ok_row, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(top);

    Bind(wxEVT_COMBOBOX, &CInputManagerBase::OnInputComboboxSelected, this, ID_MODE_COMBO);
    Bind(wxEVT_COMBOBOX, &CInputManagerBase::OnHPFSelected, this, ID_HP_COMBO);
    Bind(wxEVT_COMBOBOX, &CInputManagerBase::OnRangeSelected, this, ID_RANGE_COMBO);
    Bind(wxEVT_COMBOBOX, &CInputManagerBase::OnLPFSelected, this, ID_LP_COMBO);
    Bind(wxEVT_BUTTON, &CInputManagerBase::OnInputRenameButtonClick, this, ID_RENAME);
    Bind(wxEVT_BUTTON, &CInputManagerBase::OnInputNewButtonClick, this, ID_NEW);
    Bind(wxEVT_BUTTON, &CInputManagerBase::OnInputDeleteButtonClick, this, ID_DELETE);
    Bind(wxEVT_BUTTON, &CInputManagerBase::OnInputSaveButtonClick, this, ID_SAVE);
}

// Does nothing until the controls exist, so modes may be loaded before Create; CreateDialog then
// shows them. The mode combo stands for the other combos in this test, since CreateControls makes
// them together.
void CInputManagerBase::ShowEditor()
{
    if (!m_mode_combo)
        return;
    FillCombo(m_mode_combo, m_editor.ModeList());
    FillCombo(m_range_combo, m_editor.RangeList());
    FillCombo(m_hp_combo, m_editor.HighPassList());
    FillCombo(m_lp_combo, m_editor.LowPassList());
    if (m_driven_ground_check)
        m_driven_ground_check->SetValue(m_editor.DrivenGround());
    // This public copy is what the caller reads, so it must follow the editor after an action that
    // can change the selected mode.
    m_current_mode = m_editor.CurrentMode();
}

void CInputManagerBase::OnInputComboboxSelected(wxCommandEvent& event)
{
    m_editor.SelectMode(event.GetSelection());
    // Told before the refresh, so the message appears while the values it concerns are still on
    // screen. ShowEditor then runs in either case, which puts the mode combo back in step with the
    // mode the editor really has selected.
    TellRefusal();
    ShowEditor();
}

// An empty text means the editor refused nothing, so this can be called after an action without
// checking its outcome first.
void CInputManagerBase::TellRefusal()
{
    if (!m_editor.Refusal().empty())
        wxMessageBox(m_editor.Refusal(), MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION, this);
}

void CInputManagerBase::OnHPFSelected(wxCommandEvent& event)
{
    // The bio-amplifier form refills the ranges with the table that goes with the high-pass.
    m_editor.SelectHighPass(event.GetSelection());
    FillCombo(m_range_combo, m_editor.RangeList());
}

void CInputManagerBase::OnRangeSelected(wxCommandEvent& event)
{
    // The event's index is the position in the list that FillCombo last put in, which is the
    // editor's own order. The combo already shows the choice, so nothing is refilled.
    m_editor.SelectRange(event.GetSelection());
}

void CInputManagerBase::OnLPFSelected(wxCommandEvent& event)
{
    m_editor.SelectLowPass(event.GetSelection());
}

void CInputManagerBase::OnDrivenGround(wxCommandEvent& event)
{
    m_editor.SetDrivenGround(event.IsChecked());
}

void CInputManagerBase::OnInputSaveButtonClick(wxCommandEvent&)
{
    // The lists are not refilled after a save, so the values the user picked stay on screen, also
    // when the editor refuses them.
    if (!m_editor.Save())
        TellRefusal();
    m_current_mode = m_editor.CurrentMode();
}

void CInputManagerBase::OnInputNewButtonClick(wxCommandEvent&)
{
    // A new mode starts as a copy of the selected one, so without a selection there is nothing to
    // copy and the prompt is not shown.
    if (!m_editor.SelectedMode())
        return;
    wxTextEntryDialog prompt(this, _("Name of Input Mode:"), _("Create Input Mode"), wxT("new mode"));
    if (prompt.ShowModal() != wxID_OK)
        return;
    // When the editor declines the name it returns false, and the controls are left as they are.
    if (m_editor.NewMode(prompt.GetValue()))
        ShowEditor();
}

void CInputManagerBase::OnInputRenameButtonClick(wxCommandEvent&)
{
    const CChannelMode* mode = m_editor.SelectedMode();
    if (!mode)
        return;
    // The mode pointer refers to the editor's data. It is used only to prefill the prompt, before
    // RenameMode can change that data, and should not be used after that call.
    wxTextEntryDialog prompt(this, _("Rename input mode to:"), _("Rename Input Mode"), mode->m_name);
    if (prompt.ShowModal() != wxID_OK)
        return;
    if (m_editor.RenameMode(prompt.GetValue()))
        ShowEditor();
}

void CInputManagerBase::OnInputDeleteButtonClick(wxCommandEvent&)
{
    const CChannelMode* mode = m_editor.SelectedMode();
    if (!mode)
        return;
    const int answer = wxMessageBox(wxString::Format(_("Are you sure you want to delete %s?"), mode->m_name),
                                    _("Delete Input Mode"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    // No, Cancel and closing the box all keep the mode. DeleteMode is called only after Yes, and
    // the lists are redrawn only if it succeeded.
    if (answer == wxYES && m_editor.DeleteMode())
        ShowEditor();
}

// ---------------------------------------------------------------------------------------------

CInputManagerCraneBio::CInputManagerCraneBio() : CInputManagerBase(CInputModeEditor::Form::BioAmplifier) {}

CInputManagerCraneBio::CInputManagerCraneBio(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
    : CInputManagerBase(CInputModeEditor::Form::BioAmplifier)
{
    // The base already knows its form at this point, as CreateControls, reached from here, needs
    // it to lay out the rows.
    Create(parent, id, caption, pos, size, style);
}

bool CInputManagerCraneBio::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    return CreateDialog(parent, id, caption, pos, size, style);
}

void CInputManagerCraneBio::UpdateDialogWithData(const std::vector<CChannelMode>& modes, int index,
                                                 int hardware_kind)
{
    m_editor.SetModes(modes, index, hardware_kind);
    ShowEditor();
}

// TakeResult comes first because it stores the shown values into the selected mode; the index is
// read from the editor afterwards. The returned pointer refers to a member, so it lasts as long as
// the dialog and its contents are replaced by the next call.
std::vector<CChannelMode>* CInputManagerCraneBio::GetDataFromDialog()
{
    m_result = m_editor.TakeResult();
    m_current_mode = m_editor.CurrentMode();
    return &m_result;
}

CInputManager::CInputManager() : CInputManagerBase(CInputModeEditor::Form::Plain) {}

CInputManager::CInputManager(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
    : CInputManagerBase(CInputModeEditor::Form::Plain)
{
    Create(parent, id, caption, pos, size, style);
}

bool CInputManager::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    return CreateDialog(parent, id, caption, pos, size, style);
}

// Passes no hardware kind, as the plain form's lists are fixed. It may be called before or after
// Create.
void CInputManager::UpdateDialogWithData(const std::vector<CChannelMode>& modes, int index)
{
    m_editor.SetModes(modes, index);
    ShowEditor();
}

// Leaves m_current_mode as the last ShowEditor or Save set it. The pointer is to a member of the
// dialog, so copy the list before the dialog is destroyed.
std::vector<CChannelMode>* CInputManager::GetDataFromDialog()
{
    m_result = m_editor.TakeResult();
    return &m_result;
}
