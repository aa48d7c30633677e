// A dialog that shows an HTML text handed over by its caller (the analysis dialogs' algorithm
// descriptions), maximised, and prints it through the main frame's HTML printing object.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

class wxHtmlEasyPrinting;
class wxHtmlWindow;

class CHtmlDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CHtmlDialog);
    wxDECLARE_EVENT_TABLE();

public:
    CHtmlDialog() { Init(); }
    CHtmlDialog(wxWindow* parent, wxWindowID id = 10504, const wxString& caption = _("Html Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU);
    bool Create(wxWindow* parent, wxWindowID id = 10504, const wxString& caption = _("Html Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU);
    void Init();
    void CreateControls();

    // Keeps `html` and shows it, replacing the page.
    void SetHtmlString(const wxString& html);
    const wxString& GetHtmlString() const { return m_html; }
    // The printing object Print hands the text to (the main frame's); borrowed, may be null.
    void SetHtmlPrinting(wxHtmlEasyPrinting* printing) { m_printing = printing; }
    void OnPrint(wxCommandEvent& event);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    wxHtmlWindow* m_html_window;
    wxString m_html;
    wxHtmlEasyPrinting* m_printing;
};
