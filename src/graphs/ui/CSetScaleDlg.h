// The small modal dialog behind every "Set Scale..." command: a maximum and a minimum entry.
//
// Callers put the current scale in with SetScale, show the dialog and, after OK, read the new
// scale with GetScale. OK is refused, with a message, while either entry is not a finite number
// or the maximum is not above the minimum; otherwise an entry's leading number is taken (0 when
// it does not begin with one).
#pragma once

#include <wx/dialog.h>

class wxTextCtrl;

class CSetScaleDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CSetScaleDlg);

public:
    enum
    {
        ID_MAX_CTRL = 16451,
        ID_MIN_CTRL = 16452,
    };

    CSetScaleDlg();
    CSetScaleDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                 long style);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void CreateControls();

    // Fills both entries with printf("%f") of the values.
    void SetScale(double max, double min);
    // Reads both entries; false (values unchanged) when they do not make a usable scale.
    bool GetScale(double& max, double& min) const;

    bool TransferDataFromWindow() override;

    wxTextCtrl* m_max_ctrl = nullptr;
    wxTextCtrl* m_min_ctrl = nullptr;
};
