// The set-up of a derived ECG lead or axis channel: the channels that hold Lead I and Lead II.
// Edits computed channel `index` of acquisition settings.
#pragma once

#include <wx/dialog.h>

#include "model/CSourceChannelList.h"

class CAcquisitionSettings;
class wxComboBox;

class CCardiacDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CCardiacDlg);

public:
    static constexpr int ID_DIALOG = 16464;
    static constexpr int ID_LEAD_I = 16465;
    static constexpr int ID_LEAD_II = 16466;

    CCardiacDlg() = default;
    CCardiacDlg(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Cardiac Setup"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Cardiac Setup"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Offers the channels before computed channel `index` and selects its two leads.
    void SetDialogParameters(const CAcquisitionSettings* settings, int index);
    // Writes the selected leads; a list without a selection keeps the record's channel. Text
    // typed into a list's field is not read.
    void GetSettings(CAcquisitionSettings* settings);

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();

    int m_cur_ch_index = -1;
    wxComboBox* m_lead_i = nullptr;
    wxComboBox* m_lead_ii = nullptr;
    CSourceChannelList m_lead_i_list;
    CSourceChannelList m_lead_ii_list;
};
