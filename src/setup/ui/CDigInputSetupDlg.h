// The set-up of a digital-input channel: for each of the 16 inputs whether it is ignored, taken,
// or inverted and taken; whether any or all taken inputs must be 1; and, for "Count", after how
// many seconds the count starts again. Edits computed channel `index` of acquisition settings.
#pragma once

#include <array>

#include <wx/dialog.h>

#include "setup/CDigitalMasks.h"

class CAcquisitionSettings;
class wxCheckBox;
class wxComboBox;
class wxSpinCtrl;

class CDigInputSetupDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CDigInputSetupDlg);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 16644;
    static constexpr int ID_ANY_ALL = 16646;
    static constexpr int ID_RESET_LABEL = 16647;
    static constexpr int ID_RESET_TIME = 16648;
    static constexpr int ID_RESET_SEC = 16649;
    static constexpr int ID_LEGEND_SELECT = 16650;
    static constexpr int ID_LEGEND_COMPLEMENT = 16651;
    static constexpr int ID_LEGEND_UNSELECTED = 16652;
    // Input i's box and number label: these ids plus i.
    static constexpr int ID_INPUT = 16653;
    static constexpr int ID_INPUT_NUMBER = 16686;

    CDigInputSetupDlg() = default;
    CDigInputSetupDlg(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Digital Inputs"),
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                      long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Digital Inputs"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Fills the dialog from computed channel `index`; an index without a record fills nothing.
    void SetDialogParameters(const CAcquisitionSettings* settings, int index);
    // Writes the masks, the any/all choice and the reset time into the channel it was filled from.
    void GetSettings(CAcquisitionSettings* settings);

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    void OnDinLegendSelCheckboxClick(wxCommandEvent& event);
    void OnDinLegendComplementCheckboxClick(wxCommandEvent& event);
    void OnDinLegendUnselCheckboxClick(wxCommandEvent& event);

    int m_cur_ch_index = -1;
    wxComboBox* m_any_all = nullptr;
    wxSpinCtrl* m_reset_time = nullptr;
    std::array<wxCheckBox*, CDigitalMasks::INPUTS> m_inputs {};
    // The any/all value the record held, kept when the list has no selection.
    double m_stored_any_all = 0.0;
};
