// The telemetry configuration dialog: which transmitter the QV-Ibis receiver works with, which of
// its 12 jacks carry one, the calibration values of each jack's channels and the activity
// sensitivity; the settings can be saved to and loaded from a ".qviset" file. The caller hands a
// record in, shows the dialog and takes the record back however it was closed.
//
// CTelemetryDialogConfirmation puts the dialog in as the receiver driver's confirmation step.
#pragma once

#include <array>

#include <wx/dialog.h>

#include "devices/TelemetryConfigModel.h"
#include "devices/TelemetrySettings.h"

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticBox;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

class TelemetryConfigurationDialog : public wxDialog
{
public:
    enum
    {
        ID_DIALOG = 10558,
        ID_LOAD = 10559,
        ID_SAVE = 10560,
        ID_TRANSMITTER = 10561,
        ID_FIRST_JACK_CHECK = 10562,
        ID_FIRST_JACK_RADIO = 10574,
    };
    static constexpr long STYLE = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

    TelemetryConfigurationDialog() = default;
    TelemetryConfigurationDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                                 long style = STYLE);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600), long style = STYLE);

    void SetTelemetrySettings(CQVIbisSetting& record);
    void GetTelemetrySettings(CQVIbisSetting& record);

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    // The user's typing, ticks and spin value into the model, and the model back to the controls.
    void TakeControls();
    void ShowModel();
    void OnStxLoadConfigButtonClick(wxCommandEvent& event);
    void OnStxSaveConfigButtonClick(wxCommandEvent& event);
    void OnStxTransmitterChoiceSelected(wxCommandEvent& event);
    void OnRadiobuttonSelected(wxCommandEvent& event);

    CTelemetryConfigModel m_model;
    wxChoice* m_transmitter = nullptr;
    std::array<wxCheckBox*, CTelemetryConfigModel::NUM_JACKS> m_jack_checks{};
    std::array<wxRadioButton*, CTelemetryConfigModel::NUM_JACKS> m_jack_radios{};
    std::array<wxStaticText*, 9> m_row_labels{};
    std::array<wxTextCtrl*, 9> m_fields{};
    std::array<wxStaticBox*, 3> m_channel_boxes{};
    std::array<wxStaticBoxSizer*, 3> m_channel_sizers{};
    wxStaticBox* m_jack_box = nullptr;
    wxSpinCtrl* m_sensitivity = nullptr;

    wxDECLARE_DYNAMIC_CLASS(TelemetryConfigurationDialog);
};

// Shows the dialog (no parent) on the GUI thread and hands the record back however it is closed.
class CTelemetryDialogConfirmation : public CTelemetrySettingsConfirmation
{
public:
    void Confirm(CQVIbisSetting& settings) override;
};
