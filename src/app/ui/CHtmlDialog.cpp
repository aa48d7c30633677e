/*
 * Displays an HTML text and prints it from the same kept string, m_html, rather than from the
 * window's contents. Init clears the members, Create builds the controls, and SetHtmlString then
 * fills the page.
 */
#include "app/ui/CHtmlDialog.h"

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/html/htmprint.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CHtmlDialog, wxDialog);

wxBEGIN_EVENT_TABLE(CHtmlDialog, wxDialog)
    EVT_BUTTON(wxID_PRINT, CHtmlDialog::OnPrint)
wxEND_EVENT_TABLE()

CHtmlDialog::CHtmlDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // Has to run before Create: the class gives its pointers no initial values, and running it
    // afterwards would wipe the window pointer Create has set.
    Init();
    Create(parent, id, caption, pos, size, style);
}

void CHtmlDialog::Init()
{
    m_html_window = nullptr;
    m_html.clear();
    m_printing = nullptr;
}

bool CHtmlDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // Stops command events from the dialog's controls from travelling on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    Maximize(true);
    return true;
}

void CHtmlDialog::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    m_html_window = new wxHtmlWindow(this, 10505, wxDefaultPosition, wxDefaultSize,
                                     wxHW_SCROLLBAR_AUTO | wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER, wxT("htmlWindow"));
    column->Add(m_html_window, 1, wxGROW | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxGROW | wxALL, 5);
    row->Add(new wxButton(this, wxID_PRINT, _("&Print")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The empty label takes all the spare width, which keeps Print at the left edge and OK at the
    // right.
    row->Add(new wxStaticText(this, wxID_STATIC, wxEmptyString), 1, wxALIGN_CENTER_VERTICAL, 0);
    row->Add(new wxButton(this, wxID_OK, _("OK")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void CHtmlDialog::SetHtmlString(const wxString& html)
{
    m_html = html;
    // Before Create the text is just kept; Create does not load it, so call this again afterwards
    // to show it.
    if (m_html_window)
        m_html_window->SetPage(m_html);
}

void CHtmlDialog::OnPrint(wxCommandEvent&)
{
    // Without a printing object the button does nothing. The empty second argument gives no base
    // path for resolving relative file names in the text.
    if (m_printing)
        m_printing->PrintText(m_html, wxEmptyString);
}
