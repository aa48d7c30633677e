/*
 * Edits a list of display times in a dialog whose rows are the data. Create builds the controls,
 * SetDsplTimeVector fills the rows and GetDsplTimeVector reads them back, so neither vector call
 * may come before Create. Times become text through FormatPreset on the way in and numbers through
 * ReadPresetRows on the way out. Add and Delete change the rows at once, and nothing here undoes
 * them on Cancel, so keeping or dropping the edits is up to the caller.
 */
#include "mainwindow/ui/CDisplayTimeSetupDialog.h"
#include "common/MessageCaption.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "common/TypedNumber.h"
#include "common/ui/DialogCreation.h"
#include "mainwindow/DisplayTimePresets.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDisplayTimeSetupDialog, wxDialog);

CDisplayTimeSetupDialog::CDisplayTimeSetupDialog()
{
    Init();
}

CDisplayTimeSetupDialog::CDisplayTimeSetupDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                 const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CDisplayTimeSetupDialog::Init()
{
    // Both controls stay null after the default constructor until Create has run CreateControls.
    m_text = nullptr;
    m_list = nullptr;
}

bool CDisplayTimeSetupDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    // The building of the controls is handed over as a callback; on failure the sizing below is
    // skipped.
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    // The size hints shrink the dialog to its least size; the list is worth the size asked for.
    if (size != wxDefaultSize) {
        wxSize wanted = size;
        // Each side is raised on its own: a wish of 400 by 100 with a least size of 250 by 300
        // becomes 400 by 300.
        wanted.IncTo(GetMinSize());
        SetSize(wanted);
        Centre();
    }
    return true;
}

void CDisplayTimeSetupDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxBoxSizer(wxHORIZONTAL), 0, wxEXPAND | wxALL, 2);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 1, wxEXPAND);
    auto* left = new wxBoxSizer(wxVERTICAL);
    row->Add(left, 1, wxEXPAND | wxALL, 5);
    m_text = new wxTextCtrl(this, ID_TEXT, wxEmptyString);
    left->Add(m_text, 0, wxEXPAND | wxALL, 5);
    m_list = new wxListBox(this, ID_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    // Proportion 1 gives the list the extra height, while the text field keeps its own.
    left->Add(m_list, 1, wxEXPAND | wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    row->Add(right, 0);
    right->Add(new wxButton(this, ID_ADD, _("Add")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    right->Add(new wxButton(this, ID_DELETE, _("Delete")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);

    Bind(wxEVT_BUTTON, &CDisplayTimeSetupDialog::OnDsplAddButtonClick, this, ID_ADD);
    Bind(wxEVT_BUTTON, &CDisplayTimeSetupDialog::OnDsplDeleteButtonClick, this, ID_DELETE);
}

void CDisplayTimeSetupDialog::SetDsplTimeVector(const std::vector<double>& times)
{
    m_list->Clear();
    for (double time : times)
        m_list->Append(displaytimes::FormatPreset(time));
}

std::vector<double> CDisplayTimeSetupDialog::GetDsplTimeVector() const
{
    // The rows are text in the user's locale, so they are read with the locale's decimal sign.
    return displaytimes::ReadPresetRows(m_list->GetStrings(), displaytimes::LocaleDecimal());
}

void CDisplayTimeSetupDialog::OnDsplAddButtonClick(wxCommandEvent&)
{
    double value = 0.0;
    const wxString text = m_text->GetValue();
    if (displaytimes::ParsePreset(text, displaytimes::LocaleDecimal(), value)) {
        // The row is written anew from the parsed number, not copied from the typed text, so typed
        // rows look like loaded ones.
        m_list->Append(displaytimes::FormatPreset(value));
        return;
    }
    // Refused with a word: text that is no number, or a time that is none.
    const wxString message = typednumber::Read(text, value)
                                 ? wxString(_("A display time must be at least 0.000001 seconds."))
                                 : typednumber::NotANumberMessage(_("Display time"), text);
    wxMessageBox(message, MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION, this);
}

void CDisplayTimeSetupDialog::OnDsplDeleteButtonClick(wxCommandEvent&)
{
    const int selected = m_list->GetSelection();
    // The selection is signed, with -1 for none, so it is tested before the cast to unsigned.
    if (selected != wxNOT_FOUND && static_cast<unsigned>(selected) < m_list->GetCount())
        m_list->Delete(static_cast<unsigned>(selected));
}
