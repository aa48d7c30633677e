// The set-up of the breath-by-breath oxygen uptake (sub-function 3) and carbon dioxide output
// (sub-function 4) channels: the gas and volume channels, the band on the gas channel that
// separates breaths (as percentages of the gas channel's display range or in its units, shown by
// the two cursors of a graph of the gas channel), the subject's weight and the concentration of
// the gas in inhaled air.
//
// Edits computed channel `index` of the acquisition settings it is given. Filling the dialog and
// every change of gas channel write the band into that record at once, in both of its forms; OK
// (GetSettings) writes the rest.
#pragma once

#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include "model/CSourceChannelList.h"
#include "setup/GasBand.h"

class CAcquisitionSettings;
class CCompChannelSettings;
class CFloatSpin;
class CGenGraph;
class CPtlDocument;
class wxComboBox;
class wxRadioButton;
class wxStaticText;

class CVO2CalculationDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CVO2CalculationDialog);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 10200;
    static constexpr int ID_GAS = 10201;
    static constexpr int ID_VOLUME = 10202;
    static constexpr int ID_WEIGHT = 10203;
    static constexpr int ID_CONCENTRATION = 10204;
    static constexpr int ID_PERCENT = 10205;
    static constexpr int ID_ABSOLUTE = 10206;
    static constexpr int ID_THRESHOLD = 10207;
    static constexpr int ID_TOLERANCE = 10208;
    static constexpr int ID_THRESHOLD_UNITS = 10209;
    static constexpr int ID_TOLERANCE_UNITS = 10210;
    static constexpr int ID_GAS_LABEL = 10211;
    static constexpr int ID_CONCENTRATION_LABEL = 10212;
    static constexpr int ID_GRAPH = 10213;

    CVO2CalculationDialog() = default;
    CVO2CalculationDialog(wxWindow* parent, wxWindowID id = ID_DIALOG,
                          const wxString& caption = _("Metabolic Output Calculation Dialog"),
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG,
                const wxString& caption = _("Metabolic Output Calculation Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Fills the dialog from computed channel `index` of `settings` (kept, not owned), the gas
    // channel shown from `document` (may be null).
    void SetDialogParameters(CPtlDocument* document, CAcquisitionSettings* settings, int index);
    // Writes the channels, the band, the weight and the concentration into computed channel
    // m_cur_ch_index of `settings`. A list without a selection keeps the record's channel.
    void GetSettings(CAcquisitionSettings* settings);
    // Reloads graph, units, range and band after a change of gas channel.
    void GasChChanged();

    const CGasBand& GetBand() const { return m_band; }
    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    CCompChannelSettings* Record() const;
    // The band's values in the spins with the ranges and steps of its mode, the unit texts and
    // the radio buttons.
    void ShowBand();
    void ReadSpins();
    void PlaceCursors();
    void OnGasComboboxSelected(wxCommandEvent& event);
    void OnVolumeComboboxSelected(wxCommandEvent& event);
    void OnFnprefPeriodicPercentRadiobuttonSelected(wxCommandEvent& event);
    void OnFnprefPeriodicAbsValueRadiobuttonSelected(wxCommandEvent& event);
    void OnCursorsChange(wxCommandEvent& event);
    void OnSpinctrlUpdated(wxSpinDoubleEvent& event);

    wxStaticText* m_gas_label = nullptr;
    wxComboBox* m_gas = nullptr;
    wxComboBox* m_volume = nullptr;
    CFloatSpin* m_weight = nullptr;
    wxStaticText* m_concentration_label = nullptr;
    CFloatSpin* m_concentration = nullptr;
    wxRadioButton* m_percent_button = nullptr;
    wxRadioButton* m_absolute_button = nullptr;
    CFloatSpin* m_threshold = nullptr;
    CFloatSpin* m_tolerance = nullptr;
    wxStaticText* m_threshold_units = nullptr;
    wxStaticText* m_tolerance_units = nullptr;
    CGenGraph* m_graph = nullptr;

    CPtlDocument* m_document = nullptr;
    CAcquisitionSettings* m_settings = nullptr;
    int m_cur_ch_index = -1;
    CSourceChannelList m_gas_list;
    CSourceChannelList m_volume_list;
    wxString m_units_name;
    CGasBand m_band;
    // A display channel of a gas channel has given the range since the dialog was filled.
    bool m_range_from_display = false;
};
