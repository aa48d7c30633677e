/*
 * Asks the user how recorded data is to be exported and returns the answers as an ExportOptions
 * value. Create builds the controls, PrepareForExport puts them back to their defaults and hides
 * those that do not apply to the kind of file, and GetExportOptions reads them after the dialog
 * was shown. The last two use the control pointers unchecked, so Create has to run first.
 */
#include "datamodule/ui/CExportParametersDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CExportParametersDlg, wxDialog);

wxBEGIN_EVENT_TABLE(CExportParametersDlg, wxDialog)
wxEND_EVENT_TABLE()

CExportParametersDlg::CExportParametersDlg() = default;

CExportParametersDlg::CExportParametersDlg(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CExportParametersDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style)
{
    m_titles_check = m_times_check = m_separate_check = nullptr;
    m_mode_combo = nullptr;
    m_points_spin = nullptr;
    // Keeps command events of the controls from travelling on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // Comes after the size hints, which fit the dialog to its contents, so that the final size is
    // centred.
    Centre();
    return true;
}

void CExportParametersDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    m_titles_check = new wxCheckBox(this, ID_TITLES, _("Include Titles "));
    m_titles_check->SetValue(true);
    top->Add(m_titles_check, 0, wxALL, 5);
    m_times_check = new wxCheckBox(this, ID_TIMES, _("Include time values"));
    m_times_check->SetValue(true);
    top->Add(m_times_check, 0, wxALL, 5);
    m_separate_check = new wxCheckBox(this, ID_SEPARATE, _("Separate file for each Block"));
    m_separate_check->SetValue(true);
    top->Add(m_separate_check, 0, wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_LEFT | wxALL, 5);
    row->Add(new wxStaticText(this, wxID_STATIC, _("Export")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The order matters: the position in this list is passed on as options.mode, so 0 is the
    // single value, 1 the mean, 2 the maximum and 3 the minimum.
    const wxString modes[] = {_("Value at"), _("Mean Value of"), _("Max Value of"), _("Min Value of")};
    m_mode_combo = new wxComboBox(this, ID_MODE, wxEmptyString, wxDefaultPosition, wxDefaultSize, 4, modes,
                                  wxCB_DROPDOWN | wxCB_READONLY);
    row->Add(m_mode_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxStaticText(this, wxID_STATIC, _("every")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_points_spin = new wxSpinCtrl(this, ID_POINTS, wxT("1"), wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS, 1, 100000, 1);
    row->Add(m_points_spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxStaticText(this, wxID_STATIC, _("data points")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    // Puts the buttons in the platform's usual order; needed once they have all been added.
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
}

void CExportParametersDlg::PrepareForExport(FileKind kind, bool from_main_chart)
{
    m_mode_combo->SetSelection(0);
    m_points_spin->SetValue(1);
    m_titles_check->SetValue(true);
    m_times_check->SetValue(true);
    m_separate_check->SetValue(true);
    // Hiding does not clear a box: it keeps the true set above, and GetExportOptions still reports
    // it. For FileKind::Dadisp all three boxes are hidden and yet read as true.
    m_separate_check->Show(kind == FileKind::Text && from_main_chart);
    const bool text = kind != FileKind::MatFile && kind != FileKind::Dadisp;
    m_titles_check->Show(text);
    m_times_check->Show(text);
    // Closes the gaps left by hidden boxes, or makes room for those shown again when the dialog is
    // reused.
    Layout();
}

ExportOptions CExportParametersDlg::GetExportOptions() const
{
    ExportOptions options;
    options.mode = m_mode_combo->GetSelection();
    // Without a selection the combo box gives -1, which becomes 0, the plain value.
    if (options.mode < 0 || options.mode > 3)
        options.mode = 0;
    options.N = m_points_spin->GetValue() < 1 ? 1 : m_points_spin->GetValue();
    options.titles = m_titles_check->GetValue();
    options.time_column = m_times_check->GetValue();
    options.file_per_block = m_separate_check->GetValue();
    return options;
}
