// "PVLoop Volume Simple Calibration": the constants of a conductance-catheter volume channel.
// Sub-function 1 (Baan's equation) sets alpha, the resistivity rho with its units, the electrode
// distance L and the parallel conductance, under a picture of the equation; any other sub-function
// sets alpha and the parallel volume. A button runs the parallel-volume calibration on recorded
// data and shows the value it found. Edits computed channel `index` of acquisition settings.
#pragma once

#include <wx/dialog.h>

#include "setup/PvVolumeRecord.h"

class CAcquisitionSettings;
class CFloatSpin;
class CPtlDocument;
class wxChoice;

class CPVLoopVolumeSimpleCalibration : public wxDialog
{
public:
    enum
    {
        ID_DIALOG = 17750,
        ID_ALPHA = 17751,
        ID_RHO = 17752,
        ID_RHO_UNITS = 17753,
        ID_LENGTH = 17754,
        ID_PARALLEL = 17755,
        ID_CALCULATE = 17756,
    };

    CPVLoopVolumeSimpleCalibration(wxWindow* parent, int subfunction, wxWindowID id = ID_DIALOG,
                                   const wxString& caption = _("PVLoop Volume Simple Calibration"),
                                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                                   long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Remembers the settings and loads the fields from computed channel `index`; the calibration
    // reads its channels' display data from `document` (none: it finds no data).
    void SetDialogParameters(CAcquisitionSettings* settings, int index, CPtlDocument* document = nullptr);
    // Writes the fields into computed channel `index` of `settings`.
    void GetSettings(CAcquisitionSettings* settings);
    // Refuses alpha 0, and rho 0 given as a conductance, with a message.
    bool TransferDataFromWindow() override;

    void OnPvcCalcButtonClick(wxCommandEvent& event);
    bool IsFullLayout() const { return m_full; }

private:
    void CreateControls();
    pvvolume::Fields ReadFields() const;
    void ShowFields(const pvvolume::Fields& fields);

    int m_subfunction = 0;
    bool m_full = false;
    int m_index = -1;
    CAcquisitionSettings* m_settings = nullptr;
    CPtlDocument* m_document = nullptr;
    CFloatSpin* m_alpha = nullptr;
    CFloatSpin* m_rho = nullptr;
    wxChoice* m_rho_units = nullptr;
    CFloatSpin* m_length = nullptr;
    CFloatSpin* m_parallel = nullptr;
};
