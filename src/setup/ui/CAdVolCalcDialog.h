// "Admittance Volume Calculation Dialog": the set-up of an admittance-catheter channel (admittance
// volume, blood conductance or muscle conductance). Its "Settings" page chooses the magnitude and
// phase channels, the species and sigma/epsilon, and for the volume also the pressure channel, the
// blood resistivity, the blood conductances at end-diastole and end-systole, the segment length and
// the stroke volume; its "Catheter Calibration" page holds what the catheter reads in the species'
// six calibration solutions. Choosing a species loads its preset table and units. Edits computed
// channel `index` of acquisition settings and its units.
#pragma once

#include <wx/dialog.h>

#include "model/CSourceChannelList.h"
#include "setup/AdmittanceRecord.h"

class CAcquisitionSettings;
class CFloatSpin;
class CSheet;
class wxChoice;
class wxComboBox;
class wxStaticText;

class CAdVolCalcDialog : public wxDialog
{
public:
    enum
    {
        ID_DIALOG = 17780,
        ID_NOTEBOOK = 17781,
        ID_PRESSURE = 17782,
        ID_MAGNITUDE = 17783,
        ID_PHASE = 17784,
        ID_SPECIES = 17785,
        ID_SIGMA_EPSILON = 17786,
        ID_BLOOD_RESISTIVITY = 17787,
        ID_GB_ED = 17788,
        ID_GB_ES = 17789,
        ID_SEGMENT_LENGTH = 17790,
        ID_STROKE_VOLUME = 17791,
        ID_TABLE = 17792,
        ID_GB_ED_UNITS = 17793,
        ID_GB_ES_UNITS = 17794,
        ID_STROKE_VOLUME_UNITS = 17795,
    };

    CAdVolCalcDialog(wxWindow* parent, int subfunction = admittance::kVolumeSubFunction, wxWindowID id = ID_DIALOG,
                     const wxString& caption = _("Admittance Volume Calculation Dialog"),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 500),
                     long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Offers the channels before computed channel `index` and loads its record.
    void SetDialogParameters(const CAcquisitionSettings* settings, int index);
    // Writes the record (a list without a selection keeps its channel) and the channel's units.
    void GetSettings(CAcquisitionSettings* settings);
    // Loads the chosen species' preset: the table, its row labels and the units texts.
    void SpeciesChanged();

    bool IsVolume() const { return m_subfunction == admittance::kVolumeSubFunction; }
    // OK takes the table only when every cell holds a number; else the cell is shown and named.
    bool TransferDataFromWindow() override;

private:
    void CreateControls();
    admittance::Fields ReadFields();

    int m_subfunction = admittance::kVolumeSubFunction;
    int m_index = -1;
    CSourceChannelList m_pressure_list;
    CSourceChannelList m_magnitude_list;
    CSourceChannelList m_phase_list;

    wxComboBox* m_pressure = nullptr;
    wxComboBox* m_magnitude = nullptr;
    wxComboBox* m_phase = nullptr;
    wxChoice* m_species = nullptr;
    CFloatSpin* m_sigma_epsilon = nullptr;
    CFloatSpin* m_blood_resistivity = nullptr;
    CFloatSpin* m_gb_ed = nullptr;
    CFloatSpin* m_gb_es = nullptr;
    CFloatSpin* m_segment_length = nullptr;
    CFloatSpin* m_stroke_volume = nullptr;
    wxStaticText* m_gb_ed_units = nullptr;
    wxStaticText* m_gb_es_units = nullptr;
    wxStaticText* m_stroke_volume_units = nullptr;
    CSheet* m_table = nullptr;
};
