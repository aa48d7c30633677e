// The about box: program icon, product name and version, the date the program file was last
// changed, the connected hardware with its firmware and serial number, and a closing notice.
// It has no buttons; the window's close box ends it.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

class CPtlDocument;
class wxStaticBitmap;
class wxStaticText;

class CAboutDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CAboutDlg);

public:
    CAboutDlg();
    CAboutDlg(wxWindow* parent, wxWindowID id = 10000, const wxString& caption = _("About Dialog"),
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, 400),
              long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = 10000, const wxString& caption = _("About Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, 400),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    // Fills the modification date and the hardware lines; call before ShowModal.
    void UpdateDialogWithData(CPtlDocument* document);

    // "Plotrella2 Version: 2.342000": the version always with six decimals and a point.
    static wxString GetVersionLine();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    // The program file whose date is shown; the executable's path unless a caller sets another.
    wxString m_program_path;

    wxStaticBitmap* m_icon = nullptr;
    wxStaticText* m_version = nullptr;
    wxStaticText* m_modified = nullptr;
    wxStaticText* m_hardware = nullptr;
    wxStaticText* m_firmware = nullptr;
    wxStaticText* m_serial = nullptr;
    wxStaticText* m_notice = nullptr;
};
