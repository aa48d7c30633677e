/*
 * Keeps a working copy of the script list in m_scripts, and edits it through a list box and the
 * fields of one entry. Selecting a row copies that entry into the fields; the buttons carry the
 * fields back into m_scripts, rebuild the list box and select a row again. List row i always
 * stands for m_scripts[i], so every change to the vector is followed by a rebuild. The controls
 * must exist before a list is loaded, and the caller reads the result back with GetScriptingArray.
 */
#include "datamodule/ui/CScriptingSetupDialog.h"

#include "datamodule/CUiServices.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

wxIMPLEMENT_DYNAMIC_CLASS(CScriptingSetupDialog, wxDialog);

// OK and Cancel have no entry here, so wxDialog's own handling closes the dialog. Neither one
// touches m_scripts: changes made with Add, Update, Delete, Up and Down stay in it, and it is up
// to the caller whether to fetch them.
wxBEGIN_EVENT_TABLE(CScriptingSetupDialog, wxDialog)
    EVT_LISTBOX(CScriptingSetupDialog::ID_LIST, CScriptingSetupDialog::OnListSelected)
    EVT_BUTTON(CScriptingSetupDialog::ID_NEW, CScriptingSetupDialog::OnNew)
    EVT_BUTTON(CScriptingSetupDialog::ID_ADD, CScriptingSetupDialog::OnAdd)
    EVT_BUTTON(CScriptingSetupDialog::ID_UPDATE, CScriptingSetupDialog::OnUpdate)
    EVT_BUTTON(CScriptingSetupDialog::ID_DELETE, CScriptingSetupDialog::OnDelete)
    EVT_BUTTON(CScriptingSetupDialog::ID_UP, CScriptingSetupDialog::OnUp)
    EVT_BUTTON(CScriptingSetupDialog::ID_DOWN, CScriptingSetupDialog::OnDown)
wxEND_EVENT_TABLE()

namespace {

// Separates the fields of an entry in the preferences file; no text may contain it.
const wxChar FIELD_SEPARATOR = wxT('^');

// The path a picker shows: what its text field holds, which may name a file that does not exist
// yet.
wxString PickerPath(wxFilePickerCtrl* picker)
{
    // GetTextCtrl is null for a picker created without wxFLP_USE_TEXTCTRL; only then is the
    // picker's own path used.
    return picker->GetTextCtrl() ? picker->GetTextCtrl()->GetValue() : picker->GetPath();
}

void SetPickerPath(wxFilePickerCtrl* picker, const wxString& path)
{
    // Both halves are set because PickerPath reads the text field back. ChangeValue puts exactly
    // this path there and, unlike SetValue, sends no text event.
    picker->SetPath(path);
    if (picker->GetTextCtrl())
        picker->GetTextCtrl()->ChangeValue(path);
}

} // namespace

// Two-step construction: Create must follow before any other method, since the control pointers
// are still null here.
CScriptingSetupDialog::CScriptingSetupDialog() = default;

CScriptingSetupDialog::CScriptingSetupDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CScriptingSetupDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    // Set before the window exists. It stops command events of the controls from travelling on to
    // the parent window, whose handlers could use the same numeric ids.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    // Needs the sizer that CreateControls installs. SetSizeHints fits the window to its contents
    // and makes that the minimum size, so it has to come before centring.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

// Builds the controls with neutral values; SelectScript fills them later. The sizers own the
// layout and the dialog owns the controls as their parent, so nothing here is deleted by hand.
void CScriptingSetupDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    top->Add(columns, 1, wxEXPAND | wxALL, 5);

    // Left column: list operations around the list.
    auto* left = new wxBoxSizer(wxVERTICAL);
    columns->Add(left, 0, wxEXPAND | wxALL, 5);
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    left->Add(row1, 0, wxALIGN_CENTER_HORIZONTAL);
    row1->Add(new wxButton(this, ID_NEW, _("New")), 0, wxALL, 3);
    row1->Add(new wxButton(this, ID_ADD, _("Add")), 0, wxALL, 3);
    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    left->Add(row2, 0, wxALIGN_CENTER_HORIZONTAL);
    row2->Add(new wxButton(this, ID_UPDATE, _("Update")), 0, wxALL, 3);
    row2->Add(new wxButton(this, ID_DELETE, _("Delete")), 0, wxALL, 3);
    m_list = new wxListBox(this, ID_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    left->Add(m_list, 1, wxEXPAND | wxALL, 3);
    auto* row3 = new wxBoxSizer(wxHORIZONTAL);
    left->Add(row3, 0, wxALIGN_CENTER_HORIZONTAL);
    row3->Add(new wxButton(this, ID_UP, _("Up")), 0, wxALL, 3);
    row3->Add(new wxButton(this, ID_DOWN, _("Down")), 0, wxALL, 3);

    // Right column: the fields of one entry.
    auto* right = new wxBoxSizer(wxVERTICAL);
    columns->Add(right, 1, wxEXPAND | wxALL, 5);
    right->Add(new wxStaticText(this, wxID_STATIC, _("Menu Text ( how you want this to appear in the Scripting menu)")),
               0, wxALL, 3);
    m_menu_text = new wxTextCtrl(this, ID_MENU_TEXT, wxEmptyString);
    right->Add(m_menu_text, 0, wxEXPAND | wxALL, 3);

    auto* exportBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Export Displayed Data to File"));
    right->Add(exportBox, 0, wxEXPAND | wxALL, 3);
    auto* exportRow = new wxBoxSizer(wxHORIZONTAL);
    exportBox->Add(exportRow, 0, wxEXPAND);
    // The position in this array is the number stored in m_export_mode, so reordering the texts
    // would change the meaning of stored entries. A sixth mode would also need the count passed to
    // wxChoice and the limit of 5 in SelectScript raised.
    const wxString modes[] = {_("No Data Exported"), _("Export Value at every"), _("Export Mean Value of"),
                              _("Export Max Value of"), _("Export Min Value of")};
    wxWindow* box = exportBox->GetStaticBox();
    m_export_mode = new wxChoice(box, ID_EXPORT_MODE, wxDefaultPosition, wxDefaultSize, 5, modes);
    m_export_mode->SetSelection(0);
    exportRow->Add(m_export_mode, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The minimum of 1 matches the lower limit that FieldsToEntry applies when it stores the
    // value.
    m_export_points = new wxSpinCtrl(box, ID_EXPORT_POINTS, wxT("1"), wxDefaultPosition, wxDefaultSize,
                                     wxSP_ARROW_KEYS, 1, 100000, 1);
    exportRow->Add(m_export_points, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    exportRow->Add(new wxStaticText(box, wxID_STATIC, _("data points")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_export_file = new wxFilePickerCtrl(box, ID_EXPORT_FILE, wxEmptyString, _("Export Data"),
                                         wxT("MatLab(*.mat)|*.mat|DADISP(*.dat)|*.dat|Excel(*.xls)|*.xls|Text(*.txt)|*.txt"),
                                         wxDefaultPosition, wxDefaultSize, wxFLP_SAVE | wxFLP_USE_TEXTCTRL);
    exportBox->Add(m_export_file, 0, wxEXPAND | wxALL, 3);

    right->Add(new wxStaticText(this, wxID_STATIC, _("Program to Run")), 0, wxALL, 3);
    m_program = new wxFilePickerCtrl(this, ID_PROGRAM, wxEmptyString, _("Select a Program to Run"), wxT("*.*"),
                                     wxDefaultPosition, wxDefaultSize,
                                     wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
    right->Add(m_program, 0, wxEXPAND | wxALL, 3);
    right->Add(new wxStaticText(this, wxID_STATIC, _("Additional Parameters to be passed to the Program")), 0,
               wxALL, 3);
    m_parameters = new wxTextCtrl(this, ID_PARAMETERS, wxEmptyString);
    right->Add(m_parameters, 0, wxEXPAND | wxALL, 3);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
}

void CScriptingSetupDialog::SetUiServices(CUiServices* services)
{
    m_ui = services;
}

void CScriptingSetupDialog::SetScriptingArray(const std::vector<CScriptingInfo>& scripts)
{
    // Works on a copy, so the caller's vector stays as it was. With an empty list SelectScript
    // returns at once and the fields keep what they showed.
    m_scripts = scripts;
    UpdateScriptListBox();
    SelectScript(0);
}

// Clearing the list box also drops its selection, so each caller selects a row afterwards; without
// that, Update, Up, Down and Delete would find nothing selected and do nothing.
void CScriptingSetupDialog::UpdateScriptListBox()
{
    m_list->Clear();
    for (const CScriptingInfo& script : m_scripts)
        m_list->Append(script.m_menu_text);
}

void CScriptingSetupDialog::SelectScript(int i)
{
    if (i < 0)
        i = 0;
    // Covers the empty list as well: i = 0 is already past the end when there are no entries.
    if (static_cast<size_t>(i) >= m_scripts.size())
        return;
    const CScriptingInfo& script = m_scripts[static_cast<size_t>(i)];
    m_list->SetSelection(i);
    m_menu_text->ChangeValue(script.m_menu_text);
    SetPickerPath(m_program, script.m_program);
    m_parameters->ChangeValue(script.m_parameters);
    m_export_points->SetValue(static_cast<int>(script.m_export_points));
    // A mode outside 0 to 4 is shown as the first choice; a stored 7, for example, appears as "No
    // Data Exported", and the next Update writes 0.
    m_export_mode->SetSelection(script.m_export_mode >= 0 && script.m_export_mode < 5 ? script.m_export_mode : 0);
    SetPickerPath(m_export_file, script.m_export_file);
}

bool CScriptingSetupDialog::FieldsToEntry(CScriptingInfo& entry) const
{
    // The order here is fixed: the indexes 0 to 3 are used again below to store the texts. The
    // second string is the field name shown in the refusal.
    const std::pair<wxString, wxString> texts[] = {
        {m_menu_text->GetValue(), _("Menu Text")},
        {PickerPath(m_export_file), _("Export Data")},
        {PickerPath(m_program), _("Program to Run")},
        {m_parameters->GetValue(), _("Additional Parameters")},
    };
    // All four texts are checked before the first one is stored, so a refused entry keeps its old
    // contents in full. This matters to StoreAndMove, which passes the live element of m_scripts.
    for (const auto& [text, field] : texts) {
        if (text.Find(FIELD_SEPARATOR) != wxNOT_FOUND) {
            CUiServices& ui = m_ui ? *m_ui : GetNullUiServices();
            ui.ShowMessage(wxString::Format(_("The field \"%s\" must not contain the character \"^\"."), field),
                           GetTitle());
            return false;
        }
    }
    entry.m_menu_text = texts[0].first;
    entry.m_export_file = texts[1].first;
    entry.m_program = texts[2].first;
    entry.m_parameters = texts[3].first;
    // wxChoice reports -1 when nothing is selected; that becomes 0, no export.
    entry.m_export_mode = std::max(m_export_mode->GetSelection(), 0);
    entry.m_export_points = static_cast<unsigned>(std::max(m_export_points->GetValue(), 1));
    return true;
}

void CScriptingSetupDialog::OnListSelected(wxCommandEvent&)
{
    SelectScript(m_list->GetSelection());
}

// Empties only the fields. The list and its selection stay, so a following Update overwrites the
// selected entry, while Add appends a new one.
void CScriptingSetupDialog::OnNew(wxCommandEvent&)
{
    m_menu_text->ChangeValue(wxEmptyString);
    SetPickerPath(m_program, wxEmptyString);
    SetPickerPath(m_export_file, wxEmptyString);
    m_parameters->ChangeValue(wxEmptyString);
    m_export_mode->SetSelection(0);
    m_export_points->SetValue(1);
}

// Appends at the end whatever row is selected, then selects the new row. Equal menu texts are
// accepted, since entries are told apart by position only.
void CScriptingSetupDialog::OnAdd(wxCommandEvent&)
{
    CScriptingInfo entry;
    if (!FieldsToEntry(entry))
        return;
    m_scripts.push_back(entry);
    UpdateScriptListBox();
    SelectScript(static_cast<int>(m_scripts.size()) - 1);
}

void CScriptingSetupDialog::OnUpdate(wxCommandEvent&)
{
    StoreAndMove(0);
}

void CScriptingSetupDialog::OnUp(wxCommandEvent&)
{
    StoreAndMove(-1);
}

void CScriptingSetupDialog::OnDown(wxCommandEvent&)
{
    StoreAndMove(1);
}

// Shared by Update (0), Up (-1) and Down (1). The fields are stored first, so Up and Down also
// keep pending edits, even when the entry is already at the end and cannot move.
void CScriptingSetupDialog::StoreAndMove(int step)
{
    const int n = m_list->GetSelection();
    if (n < 0 || static_cast<size_t>(n) >= m_scripts.size())
        return;
    if (!FieldsToEntry(m_scripts[static_cast<size_t>(n)]))
        return;
    // With three entries, n = 2 and step = -1 give target 1. For n = 0 and step = -1 the target
    // would be -1, so it falls back to 0 and the swap leaves the order as it is.
    int target = n + step;
    if (target < 0 || static_cast<size_t>(target) >= m_scripts.size())
        target = n;
    std::swap(m_scripts[static_cast<size_t>(n)], m_scripts[static_cast<size_t>(target)]);
    UpdateScriptListBox();
    SelectScript(target);
}

// Asks first, and removes the entry only on a clear yes; No and Cancel both leave the list alone.
void CScriptingSetupDialog::OnDelete(wxCommandEvent&)
{
    const int n = m_list->GetSelection();
    if (n < 0 || static_cast<size_t>(n) >= m_scripts.size())
        return;
    CUiServices& ui = m_ui ? *m_ui : GetNullUiServices();
    const wxString question =
        wxString::Format(_("Are you sure you want to delete %s?"), m_scripts[static_cast<size_t>(n)].m_menu_text);
    if (ui.AskYesNoCancel(question, _("Delete Script")) != CUiServices::ANSWER_YES)
        return;
    m_scripts.erase(m_scripts.begin() + n);
    UpdateScriptListBox();
    // Selects the row above the deleted one. Deleting row 0 passes -1, which SelectScript turns
    // into 0, the entry that moved up. After the last entry is gone nothing is selected and the
    // fields keep its texts.
    SelectScript(n - 1);
}
