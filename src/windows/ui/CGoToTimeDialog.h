// The go-to-time dialog: a time typed as days, hours, minutes and seconds, given back as a whole
// number of seconds (the main frame's go-to-time command hands it to the document).
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

class wxTextCtrl;

class CGoToTimeDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CGoToTimeDialog);

public:
    // Ids of the four fields. Each has an id of its own so that every field can be found.
    enum
    {
        ID_DAYS = 10525,
        ID_HOURS = 10526,
        ID_MINUTES = 10000,
        ID_SECONDS = 10001,
    };

    CGoToTimeDialog();
    CGoToTimeDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                    long style);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void Init();
    void CreateControls();

    // Reads the four fields (each as a base-10 long, see gototime::ReadField) into m_days …
    // m_seconds and returns the total in seconds, computed in 64 bits and saturated rather than
    // wrapped where it exceeds the range of a long.
    long GetTime();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    long m_days = 0;
    long m_hours = 0;
    long m_minutes = 0;
    long m_seconds = 0;

private:
    wxTextCtrl* m_days_ctrl = nullptr;
    wxTextCtrl* m_hours_ctrl = nullptr;
    wxTextCtrl* m_minutes_ctrl = nullptr;
    wxTextCtrl* m_seconds_ctrl = nullptr;
};
