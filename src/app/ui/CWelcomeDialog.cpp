/*
 * Shows an HTML page above a check box and an OK button in a resizable dialog. The full
 * constructor clears the members, builds the window and its controls, and only then loads the
 * page. The default constructor just clears the members, so Create() must follow it, and Create()
 * itself loads no page. Each click on the box copies its state into a flag that can be read while
 * the dialog object exists.
 */
#include "app/ui/CWelcomeDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(CWelcomeDialog, wxDialog);

namespace {
constexpr int ID_HTML = 10052;
constexpr int ID_DONT_SHOW = 10053;
constexpr char kQuickStartPage[] = "quickstart.html";
} // namespace

wxBEGIN_EVENT_TABLE(CWelcomeDialog, wxDialog)
    EVT_CHECKBOX(ID_DONT_SHOW, CWelcomeDialog::OnCheckboxClick)
wxEND_EVENT_TABLE()

CWelcomeDialog::CWelcomeDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
    const wxString page = wxString::FromUTF8(kQuickStartPage);
    // The view is still null from Init() if Create() failed. A missing page leaves the view empty.
    if (m_html_window && wxFileName::FileExists(page)) {
        // Loaded by its full path, so its relative links and pictures resolve against the
        // working folder.
        wxLogNull quiet;
        wxFileName path(page);
        path.MakeAbsolute();
        m_html_window->LoadFile(path);
    }
}

void CWelcomeDialog::Init()
{
    m_html_window = nullptr;
    m_dont_show_box = nullptr;
    m_dont_show_again = false;
}

bool CWelcomeDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style)
{
    // Command events from the controls stop at this dialog instead of travelling on to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    // The sizer fits the dialog to its contents and makes that the smallest size, so the 700 by
    // 500 view governs the opening size. Centring follows because it depends on the final size.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void CWelcomeDialog::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    m_html_window = new wxHtmlWindow(this, ID_HTML, wxDefaultPosition, wxSize(700, 500),
                                     wxHW_SCROLLBAR_AUTO | wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER, wxT("htmlWindow"));
    column->Add(m_html_window, 1, wxGROW | wxALL, 5);
    m_dont_show_box = new wxCheckBox(this, ID_DONT_SHOW, _("Don't show this window again"));
    m_dont_show_box->SetValue(false);
    column->Add(m_dont_show_box, 0, wxALL, 5);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->Realize();
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void CWelcomeDialog::OnCheckboxClick(wxCommandEvent&)
{
    m_dont_show_again = m_dont_show_box->GetValue();
}
