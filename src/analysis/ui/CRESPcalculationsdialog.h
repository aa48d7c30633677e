// The offline respiratory-mechanics module: a lung-volume channel and an optional airway-pressure
// channel; the flow is the smoothed derivative of the volume. The breaths between the two cursors
// of the raw-data strip give one row each (rate, minute and tidal volume, peak flows, times,
// and with pressure the dynamic compliance, resistance and conductance), recalculated at every
// cursor move; the overlay shows the selected breath.
//
// Settings record (analysis type 9): channel list 0 the volume channel, 1 the pressure channel
// (1000 "None"); numbers 0 the end-of-breath level (% of the breath's largest volume), 1 the
// resistance level (% of the tidal volume), 2 the detection sensitivity.
#pragma once

#include <deque>

#include "analysis/CAPOverlay.h"
#include "analysis/ui/COverlayCalculationsDialog.h"

class wxComboBox;
class wxNotebook;
class wxSpinCtrl;

class CRESPcalculationsdialog : public COverlayCalculationsDialog
{
    wxDECLARE_DYNAMIC_CLASS(CRESPcalculationsdialog);

public:
    enum
    {
        ID_NOTEBOOK = 10034,
        ID_CHANNELS_PAGE = 10035,
        ID_VOLUME_CHANNEL = 10036,
        ID_PRESSURE_CHANNEL = 10037,
        ID_SETTINGS_PAGE = 10038,
        ID_END_OF_BREATH = 10039,
        ID_RESISTANCE_LEVEL = 10040,
        ID_SENSITIVITY = 10041,
        ID_RESULTS_TEXT = 10042,
        ID_CALCULATE = 10043,
        ID_STATUS_LABEL = 10044,
    };
    static constexpr int kAnalysisType = 9;

    CRESPcalculationsdialog();
    CRESPcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                            long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    int UpdateDialogWithData(CPtlDocument* doc);

    void CreateSetupPanelControls() override;
    void OnChChanged() override;
    void OnRawDataChanged() override;
    void UpdateGraph() override;
    void LoadParameterData() override;
    void SaveParameterData() override;
    CDisplayChannel* OverlayChannel() const override { return m_volume_channel; }

    // Breaths between the raw-data strip's cursors, on the loaded display data; the status says
    // how many, or why none.
    void CalculateRESPParametersForSelection();
    // The status of breaths found, with the note on the unit their volumes are shown in.
    void SetStatus(const wxString& status);
    void DrawRESPGraph();

    void OnCalculateButtonClick(wxCommandEvent& event);
    void OnRESPChComboboxSelected(wxCommandEvent& event);

    // ---- Controls
    wxNotebook* m_notebook;
    wxComboBox* m_volume_combo;
    wxComboBox* m_pressure_combo;
    wxSpinCtrl* m_end_of_breath;
    wxSpinCtrl* m_resistance_level;
    wxSpinCtrl* m_sensitivity;
    wxStaticText* m_status_label;

    // ---- State
    CDisplayChannel* m_volume_channel;
    CDisplayChannel* m_pressure_channel;
    // The volume's samples and flow.
    CAPSignal m_volume;
    std::deque<float> m_pressure;
    float m_flow_max, m_flow_min;
    // Litres in one unit of the volume channel (1 for a unit that is no volume, whose values are
    // shown in it), and the status's note on that unit.
    double m_litres;
    wxString m_unit_note;
};
