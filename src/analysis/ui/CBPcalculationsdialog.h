// The offline blood-pressure module (analysis type 1): up to four pressures and an ECG, analysed
// beat by beat between the raw-graph cursors ("Selection") or window by window over every block
// ("File"), one row of 115 parameters per beat or window, the report text, and the selected beat
// laid over the average of the ticked beats with its fiducial markers.
//
// The arithmetic lives in the window-free cores: CBPSelectionAnalysis (beats and rows between the
// cursors), bpsettings (record <-> controls, report), CCycleOverlay (the overlay curves) and the
// document's whole-file pass. This dialog moves values between them and its controls.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "analysis/CBPSelectionAnalysis.h"
#include "analysis/BPSettings.h"
#include "analysis/CCycleOverlay.h"
#include "analysis/ui/CCalculationsDialogBase.h"

class CDisplayChannel;
class wxCheckBox;
class wxCheckListBox;
class wxComboBox;
class wxFlexGridSizer;
class wxNotebook;
class wxSpinCtrl;
class wxStaticText;

class CBPcalculationsdialog : public CCalculationsDialogBase
{
public:
    enum
    {
        ID_BP_DIALOG = 10032,
        ID_NOTEBOOK = 10034,
        ID_CHANNELS_PAGE = 10035,
        ID_PRESSURE1_CHANNEL = 10036, // 10036 to 10039
        ID_PRESSURE1_TYPE = 10040,    // 10040 to 10043
        ID_ECG_CHANNEL = 10044,
        ID_SELECTION_PAGE = 10045,
        ID_SELECTION_COMBO = 10047,
        ID_START_SPIN = 10048,
        ID_DURATION_SPIN = 10049,
        ID_REPEAT_COMBO = 10050,
        ID_REPEAT_SPIN = 10051,
        ID_SETTINGS_PAGE = 10052,
        ID_USE_ECG = 10053,
        ID_USE_DERIVATIVE = 10054,
        ID_TAU_LIMIT1 = 10059,  // 10059 to 10062
        ID_RECOVERY1 = 10063,   // 10063 to 10066
        ID_RELAXATION1 = 10067, // 10067 to 10070
        ID_DPDT_A1 = 10071,     // 10071 to 10074
        ID_DPDT_B1 = 10075,     // 10075 to 10078
        ID_DISPLAY_PAGE = 10079,
        ID_SHOW_ON_GRAPH = 10080,
        ID_CALCULATE = 10081,
        ID_RESULTS_TEXT = 10083,
        ID_SENSITIVITY = 10084,
    };
    static constexpr int kPressures = bpsettings::kPressures;

    CBPcalculationsdialog();
    CBPcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    ~CBPcalculationsdialog() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);

    int UpdateDialogWithData(CPtlDocument* doc);

    // ---- Operations of the base
    void OnGraphMenu(wxCommandEvent& event) override;
    void CreateSetupPanelControls() override;
    // The units of the results table follow the pressures' own units (see
    // CBPSelectionAnalysis::UnitTexts); the status says which pressure is recorded in no pressure
    // unit.
    void UpdatePressureUnits();
    void OnChChanged() override;
    void OnRawDataChanged() override;
    void UpdateGraph() override;
    void LoadParameterData() override;
    void SaveParameterData() override;
    void OnSetXScale(wxCommandEvent& event) override;
    void OnSetYScale(wxCommandEvent& event) override;
    void OnAutoScaleXAxis(wxCommandEvent& event) override;
    void OnAutoScaleYAxis(wxCommandEvent& event) override;
    void OnYAxisScaleChanged(wxCommandEvent& event) override;
    void OnXAxisScaleChanged(wxCommandEvent& event) override;

    // ---- Analyses
    // Beats between the raw graph's cursors, their count in the status; keeps the previous
    // results when fewer than two beat boundaries lie between them.
    int CalculateBPParametersForSelection();
    // One averaged row per window of every block, through the document.
    int CalculateBPParameters();
    void DrawBPGraph();
    void UpdateSettingsLabels();

    // ---- Handlers
    void OnBPPChComboboxSelected(wxCommandEvent& event);
    void OnBPPChTypeComboboxSelected(wxCommandEvent& event);
    void OnBpSelectionComboboxSelected(wxCommandEvent& event);
    void OnBpRepeatComboboxSelected(wxCommandEvent& event);
    void OnDisplayChecklistboxToggled(wxCommandEvent& event);
    void OnCalculateButtonClick(wxCommandEvent& event);

    // ---- Controls
    std::array<wxComboBox*, kPressures> m_pressure_channel_combo{};
    std::array<wxComboBox*, kPressures> m_pressure_type_combo{};
    std::array<wxSpinCtrl*, kPressures> m_tau_limit_spin{};
    std::array<wxSpinCtrl*, kPressures> m_recovery_spin{};
    std::array<wxSpinCtrl*, kPressures> m_relaxation_spin{};
    std::array<wxSpinCtrl*, kPressures> m_dpdt_a_spin{};
    std::array<wxSpinCtrl*, kPressures> m_dpdt_b_spin{};
    std::array<wxStaticText*, kPressures> m_pressure_label{};
    wxComboBox* m_ecg_channel_combo = nullptr;
    wxNotebook* m_notebook = nullptr;
    wxPanel* m_selection_page = nullptr;
    wxPanel* m_display_page = nullptr;
    wxBoxSizer* m_selection_page_sizer = nullptr;
    wxComboBox* m_selection_combo = nullptr;
    wxFlexGridSizer* m_repeat_grid = nullptr;
    wxSpinCtrl* m_start_spin = nullptr;
    wxSpinCtrl* m_duration_spin = nullptr;
    wxComboBox* m_repeat_combo = nullptr;
    wxSpinCtrl* m_repeat_spin = nullptr;
    wxStaticText* m_repeat_unit_label = nullptr;
    wxCheckBox* m_use_ecg_check = nullptr;
    wxCheckBox* m_use_derivative_check = nullptr;
    wxSpinCtrl* m_sensitivity_spin = nullptr;
    wxCheckListBox* m_show_on_graph_list = nullptr;

    // ---- State
    // The status's note on pressures recorded in no pressure unit; empty when there is none.
    wxString m_unit_note;
    bool m_first_calculation = true;
    bool m_use_derivative = true;
    // The analysed stretch's start in seconds from the file start (the data's own time).
    double m_sel_start_seconds = 0.0;
    int m_max_beat_length = 0;
    CDisplayChannel* m_first_pressure = nullptr;
    CDisplayChannel* m_ecg_display_channel = nullptr;
    std::array<CDisplayChannel*, kPressures> m_pressure_display_channels{};
    double m_first_pressure_max = 1.0;
    double m_first_pressure_min = 0.0;
    double m_overlay_x_max = 1.0;
    double m_overlay_x_min = 0.0;
    bool m_auto_x = true;
    bool m_auto_y = true;
    // The loaded display copies and what the last selection analysis found.
    CBPSelectionAnalysis m_analysis;
    CBPSelectionAnalysis::Result m_selection;
    CCycleOverlay m_overlay;
    // The raw graph's two traces: pressure 1 in the upper half, its dP/dt in the lower.
    std::vector<float> m_raw_points;
    // Marker labels and places of the selected beat (x in display points from its window start).
    std::vector<wxString> m_marker_labels;
    std::vector<float> m_marker_x;
    std::vector<float> m_marker_y;

private:
    void Init();
    void BindEvents();
    bpsettings::ControlValues ControlsToValues() const;
    // The channel id of combo `combo`'s selection (bpsettings::kNoChannel for "None").
    int SelectedChannel(const wxComboBox* combo) const;
    void SelectChannel(wxComboBox* combo, int id);
    CDisplayChannel* DisplayChannel(int id) const;
    // The shown marks at their display positions, read under the display lock.
    std::vector<CBPDisplayMark> ShownMarks() const;
    void FillCycleList(int count);
    // A cleared list and sheet with `status` in the status line.
    void ClearResults(const wxString& status);
    void BuildReport();
    void ShowGraphPanel(bool show);

    std::vector<CRealPoint> m_empty_series;
    std::vector<CRealPoint> m_average_series;
    std::vector<CRealPoint> m_selected_series;

    wxDECLARE_DYNAMIC_CLASS(CBPcalculationsdialog);
};
