// The welcome dialog: the quick-start page "quickstart.html" of the working folder, with a
// "Don't show this window again" box whose state the dialog keeps while it exists.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

class wxCheckBox;
class wxHtmlWindow;

class CWelcomeDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CWelcomeDialog);
    wxDECLARE_EVENT_TABLE();

public:
    CWelcomeDialog() { Init(); }
    // Builds the dialog and loads "quickstart.html" when the working folder holds it.
    CWelcomeDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = _("Welcome"),
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = _("Welcome"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    void Init();
    void CreateControls();
    void OnCheckboxClick(wxCommandEvent& event);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    wxHtmlWindow* m_html_window;
    wxCheckBox* m_dont_show_box;
    bool m_dont_show_again;
};
