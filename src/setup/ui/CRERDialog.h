// The set-up of the RER (or RQ) channel: the kind of source data (VO2 and VCO2 channels, or the O2
// and CO2 channels of a closed or open small animal chamber), its two channels, the averaging
// time, the chamber's flow rate and the delta time. Every value is stored whatever the type; the
// type only decides which rows are shown.
//
// Edits computed channel `index` of the acquisition settings it is given; only GetSettings writes.
#pragma once

#include <wx/dialog.h>

#include "model/CSourceChannelList.h"

class CAcquisitionSettings;
class CFloatSpin;
class wxComboBox;
class wxStaticText;

class CRERDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CRERDialog);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 10230;
    static constexpr int ID_TYPE = 10231;
    static constexpr int ID_FIRST = 10232;
    static constexpr int ID_SECOND = 10233;
    static constexpr int ID_AVERAGE = 10234;
    static constexpr int ID_FLOW = 10235;
    static constexpr int ID_DELTA = 10236;
    static constexpr int ID_FIRST_LABEL = 10237;
    static constexpr int ID_SECOND_LABEL = 10238;
    static constexpr int ID_FLOW_LABEL = 10239;
    static constexpr int ID_DELTA_LABEL = 10240;

    CRERDialog() = default;
    CRERDialog(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("RER Calculation Dialog"),
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("RER Calculation Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Fills the dialog from computed channel `index` of `settings`.
    void SetDialogParameters(const CAcquisitionSettings* settings, int index);
    // Writes the channels, averaging time, flow rate, type and delta time into computed channel
    // m_cur_ch_index. A list without a selection keeps the record's channel or type.
    void GetSettings(CAcquisitionSettings* settings);
    // Relabels and shows or hides the rows of `type` and selects it; a type outside the list gets
    // the rows of type 0 and no selection.
    void ChangeRERType(int type);

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    void ShowRow(wxWindow* label, wxWindow* control, bool show);
    void OnTypeComboboxSelected(wxCommandEvent& event);

    wxComboBox* m_type = nullptr;
    wxStaticText* m_first_label = nullptr;
    wxComboBox* m_first = nullptr;
    wxStaticText* m_second_label = nullptr;
    wxComboBox* m_second = nullptr;
    CFloatSpin* m_average = nullptr;
    wxStaticText* m_flow_label = nullptr;
    CFloatSpin* m_flow = nullptr;
    wxStaticText* m_delta_label = nullptr;
    CFloatSpin* m_delta = nullptr;

    int m_cur_ch_index = -1;
    CSourceChannelList m_first_list;
    CSourceChannelList m_second_list;
    // The type the record held, kept when the type list has no selection.
    double m_stored_type = 0.0;
};
