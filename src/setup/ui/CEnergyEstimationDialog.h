// The set-up of the energy estimate: the kind of equipment, the revolution sensor channel and the
// meters per revolution, the resistance (ergometer) or inclination (treadmill) channel or "Manual",
// and the stage table of durations and values that gives the power, or the manual resistance or
// inclination. Hidden rows are stored too.
//
// Edits computed channel `index` of the acquisition settings it is given; only GetSettings writes.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include "model/CSourceChannelList.h"
#include "setup/StageTable.h"

class CAcquisitionSettings;
class CFloatSpin;
class CSheet;
class wxChoice;
class wxComboBox;
class wxStaticText;

class CEnergyEstimationDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CEnergyEstimationDialog);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 10250;
    static constexpr int ID_EQUIPMENT = 10251;
    static constexpr int ID_RPM = 10252;
    static constexpr int ID_METERS = 10253;
    static constexpr int ID_RESISTANCE = 10254;
    static constexpr int ID_UNITS = 10255;
    static constexpr int ID_STAGES = 10256;
    static constexpr int ID_TABLE = 10257;
    static constexpr int ID_RPM_LABEL = 10258;
    static constexpr int ID_METERS_LABEL = 10259;
    static constexpr int ID_RESISTANCE_LABEL = 10260;
    static constexpr int ID_STAGES_LABEL = 10261;

    CEnergyEstimationDialog() = default;
    CEnergyEstimationDialog(wxWindow* parent, wxWindowID id = ID_DIALOG,
                            const wxString& caption = _("Metabolic Energy Estimation Dialog"),
                            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                            long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG,
                const wxString& caption = _("Metabolic Energy Estimation Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Fills the dialog from computed channel `index` of `settings`.
    void SetDialogParameters(const CAcquisitionSettings* settings, int index);
    // Writes equipment, channels, meters per revolution, unit and stage table into computed
    // channel m_cur_ch_index. A list without a selection keeps the record's value.
    void GetSettings(CAcquisitionSettings* settings);
    // Shows, hides and relabels the rows for the selected equipment.
    void EquipmentChoiceChanged();
    // Nothing to do: the table is read when OK is pressed.
    void UpdateTable() {}

    // The table's rows as they stand.
    std::vector<stagetable::Row> GetRows() const;
    // OK: refused, with the message naming the column, while a cell of the shown stage table is
    // no number (a hidden table with such a cell keeps the stored stages).
    bool TransferDataFromWindow() override;
    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    void ShowRows(const std::vector<stagetable::Row>& rows);
    bool ManualSelected() const;
    void OnNumStagesSpinctrlUpdated(wxSpinEvent& event);
    void OnEquipmentChoiceSelected(wxCommandEvent& event);
    void OnRpmChannelChoiceSelected(wxCommandEvent& event);
    void OnResistanceChChoiceSelected(wxCommandEvent& event);
    void OnResistanceUnitsChoiceSelected(wxCommandEvent& event);

    wxChoice* m_equipment = nullptr;
    wxStaticText* m_rpm_label = nullptr;
    wxComboBox* m_rpm = nullptr;
    wxStaticText* m_meters_label = nullptr;
    CFloatSpin* m_meters = nullptr;
    wxStaticText* m_resistance_label = nullptr;
    wxComboBox* m_resistance = nullptr;
    wxChoice* m_units = nullptr;
    wxStaticText* m_stages_label = nullptr;
    wxSpinCtrl* m_stages = nullptr;
    CSheet* m_table = nullptr;

    const CAcquisitionSettings* m_settings = nullptr;
    int m_cur_ch_index = -1;
    int m_rows = stagetable::MIN_ROWS;
    CSourceChannelList m_rpm_list;
    CSourceChannelList m_resistance_list;
    // The equipment and unit indexes the record held, kept when their lists have no selection.
    double m_stored_equipment = 0.0;
    double m_stored_unit = 0.0;
};
