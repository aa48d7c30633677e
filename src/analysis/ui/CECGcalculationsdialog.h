// The offline ECG analysis: finds the beats of one ECG channel in the selection between the raw
// graph's cursors, the current block or the whole file, accepts or rejects each beat against the
// artifact limits (with the user's hand ticks on top), and sorts the accepted beats into groups
// of a number of beats or a number of seconds. Its settings record is analysis type 2.
//
// The dialog is a thin layer: the settings record, the presets and the report are ECGSettings,
// the classification, groups and outlier text CECGClassifier, the beat detection the data
// module's (through the document). Nothing computes before "Calculate": the handlers only raise
// m_reclassify (detect again) or m_regroup (classify and group again).
//
// "Calculate" then averages the beats of each group and measures the averaged beat (one results
// row per group, CECGGroupAverager). The XY graph shows either the ECG graph (the selected group's
// beats, their average, its isoelectric level and nine draggable wave-point markers that
// re-measure the group) or the artifact plot (one point per beat over two classifier quantities
// and the acceptance limits as a draggable rectangle, CECGArtifactGeometry).
#pragma once

#include <deque>
#include <limits>
#include <vector>

#include <wx/arrstr.h>

#include "analysis/CECGArtifactGeometry.h"
#include "analysis/CECGClassifier.h"
#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGSettings.h"
#include "analysis/ui/CCalculationsDialogBase.h"
#include "graphs/CRealPoint.h"

class CDisplayChannel;
class CFloatSpin;
class wxComboBox;
class wxNotebook;
class wxSpinCtrl;

class CECGcalculationsdialog : public CCalculationsDialogBase
{
public:
    enum
    {
        ID_ECG_DIALOG = 10032,
        ID_ECG_CHANNEL = 10033,
        ID_OUTLIER_TEXT = 10034,
        ID_SETTINGS_PAGE = 10036,
        ID_DETECTION_PAGE = 10037,
        ID_ARTIFACT_PAGE = 10038,
        ID_NOTEBOOK = 10039,
        ID_CHANNELS_PAGE = 10040,
        ID_DATA_RANGE = 10041,
        ID_AVERAGE_UNIT = 10042,
        ID_AVERAGE = 10043,
        ID_QRS_WIDTH = 10044,
        ID_PRE_P_BASELINE = 10045,
        ID_MAX_PR = 10046,
        ID_MAX_RT = 10047,
        ID_QTC_TYPE = 10048,
        ID_ST_POINT = 10049,
        ID_SENSITIVITY = 10050,
        ID_ISOELECTRIC = 10051,
        ID_MIN_RATE = 10052,
        ID_MAX_RATE = 10053,
        ID_MIN_R_AMPLITUDE = 10054,
        ID_MAX_R_AMPLITUDE = 10055,
        ID_MIN_NOISE = 10056,
        ID_MAX_NOISE = 10057,
        ID_MIN_MINIMUM = 10058,
        ID_MAX_MINIMUM = 10059,
        ID_MIN_ACTIVITY = 10060,
        ID_MAX_ACTIVITY = 10061,
        ID_ARTIFACT_PLOT = 10062,
        ID_ARTIFACT_Y = 10063,
        ID_ARTIFACT_X = 10064,
        ID_CALCULATE = 10065,
        ID_GET_PARAMETERS = 10066,
        ID_GROUP_CYCLES = 10068,
        ID_P_BEGIN_METHOD = 10070,
        ID_P_END_METHOD = 10071,
        ID_T_BEGIN_METHOD = 10072,
        ID_T_END_METHOD = 10073,
        ID_Q_BEGIN_METHOD = 10074,
        ID_S_END_METHOD = 10075,
        ID_P_BEGIN_PERCENT = 10076,
        ID_P_END_PERCENT = 10077,
        ID_T_BEGIN_PERCENT = 10078,
        ID_T_END_PERCENT = 10079,
        ID_Q_BEGIN_PERCENT = 10080,
        ID_S_END_PERCENT = 10081,
        ID_VIEW_ECG_GRAPH = 10082,
        ID_VIEW_ARTIFACT_GRAPH = 10083,
        ID_VIEW_WATERFALL_GRAPH = 10084,
        ID_LOAD_PRESETS = 10085,
    };
    static constexpr int kAnalysisType = 2;

    CECGcalculationsdialog();
    CECGcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                           long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    ~CECGcalculationsdialog() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    void Init();

    // The entry of the analysis command: binds the document's type-2 record, loads it into the
    // controls and loads the channel; 1.
    int UpdateDialogWithData(CPtlDocument* doc);

    // ---- Virtual operations of the base
    void CreateSetupPanelControls() override;
    // Takes the channel chosen in the channel box and loads its display values.
    void OnChChanged() override;
    // Only clears m_recalc_pending: changes are consumed by "Calculate".
    void OnRawDataChanged() override;
    void UpdateGraph() override;
    void LoadParameterData() override;
    // Controls to record (33 entries), the averaged-beat window and the settings report.
    void SaveParameterData() override;
    void OnTableCellSelected(wxGridEvent& event) override;
    // The graph menu: copy, the two views, the averaged-beat export and the scale items.
    void OnGraphMenu(wxCommandEvent& event) override;
    // Writes the averaged beat last built (the whole window) to `path`; a message when it fails.
    void ExportAvgData(wxString& path) override;
    // Scales of the view shown (ECG graph, artifact plot, waterfall); each asks for a redraw.
    void OnSetXScale(wxCommandEvent& event) override;
    void OnSetYScale(wxCommandEvent& event) override;
    void OnAutoScaleXAxis(wxCommandEvent& event) override;
    void OnAutoScaleYAxis(wxCommandEvent& event) override;
    void OnXAxisScaleChanged(wxCommandEvent& event) override;
    void OnYAxisScaleChanged(wxCommandEvent& event) override;

    // ---- Setting controls and record
    // The values the controls hold, and the values shown in the controls.
    ECGSettings ReadControls() const;
    void ShowSettings(const ECGSettings& settings);
    // The species presets: the single-choice dialog, then the seven controls of the choice.
    void OnPresetComboboxSelected(wxCommandEvent& event);
    void SetHumanParameters() { SetPresetParameters(0); }
    void SetMouseParameters() { SetPresetParameters(1); }
    void SetRatParameters() { SetPresetParameters(2); }
    void SetRabbitParameters() { SetPresetParameters(3); }
    void SetPigParameters() { SetPresetParameters(4); }
    void SetGuineaPigParameters() { SetPresetParameters(5); }
    void SetSmallDogParameters() { SetPresetParameters(6); }
    void SetLargeDogParameters() { SetPresetParameters(7); }

    // ---- Detection, classification and groups
    // Detects the beats over the chosen range (display pass for the raw graph's marks, then the
    // data module's detection).
    void UpdateClassifierData();
    // The raw graph's R marks: the display pass's R waves (m_cycle_bounds) where the calculation
    // found heart beats, none where it judged the channel noise alone.
    void MarkRWaves(bool heart_beats);
    // Classifies the beats and rebuilds the groups when m_regroup is set.
    void FindValidCycles();
    // Groups, group list and outlier text from the beat states.
    void SortCyclesIntoGroups();
    void UpdateOutlierList();
    // "Cycles in Group" for the group selected in the group list; 0, or 1 when it stopped.
    int ShowCyclesInCurrentGroup();
    // "Calculate": detection when needed, classification and groups, then the results.
    void CalculateECGParameters();
    // Entry 13 (TP duration) of every row but the last.
    void CalculateTPInterval();
    // A point marker of the ECG graph moved: the shown group's row is measured again.
    void OnECGPointsChanged();

    // ---- Graph
    // The ECG graph of the selected group: curves, markers, then DrawECGGraph.
    void UpdateECGGraph();
    void DrawECGGraph();
    void UpdateMarkerTextLocations();
    // The artifact plot: ranges, points and the limit rectangle, then drawn.
    void GetArtifactData();
    void DrawArtifactGraph();
    void DrawWaterFallGraph() {}
    // A corner of the limit rectangle moved: the limit of its quantity takes the new value.
    void OnArtifactCursorChanged();
    void OnXYCursorChanged(wxCommandEvent& event);
    void OnGraphDoubleClick(wxCommandEvent& event);

    // ---- Handlers
    void OnECGChComboboxSelected(wxCommandEvent& event);
    void OnClassifierChanged(wxCommandEvent& event);
    void OnClassifierDataChanged(wxCommandEvent& event);
    void OnArtifactDataChanged(wxCommandEvent& event);
    void OnValidCyclesChanged(wxCommandEvent& event);
    void OnGroupSelected(wxCommandEvent& event);
    void OnECGCyclesChanged(wxCommandEvent& event);
    void OnCalculateButtonClick(wxCommandEvent& event);
    void OnArtifactPlotButtonClick(wxCommandEvent& event);
    // "Get Parameters": the wave-boundary percentages from the points marked on the ECG graph.
    void OnGetParamFromGraphClick(wxCommandEvent& event);
    void OnViewECGGraph(wxCommandEvent& event);
    void OnViewArtifactGraph(wxCommandEvent& event);
    void OnViewWaterFallGraph(wxCommandEvent& event);

    // ---- Setup controls (owned by the window tree; null until created)
    wxNotebook* m_notebook;
    wxComboBox* m_ecg_channel_combo;
    wxComboBox* m_data_range_combo;
    wxSpinCtrl* m_average_spin;
    wxComboBox* m_average_unit_combo;
    wxSpinCtrl* m_qrs_width_spin;
    wxSpinCtrl* m_pre_p_baseline_spin;
    wxSpinCtrl* m_max_pr_spin;
    wxSpinCtrl* m_max_rt_spin;
    wxSpinCtrl* m_sensitivity_spin;
    wxComboBox* m_qtc_type_combo;
    wxSpinCtrl* m_st_point_spin;
    wxSpinCtrl* m_min_rate_spin;
    wxSpinCtrl* m_max_rate_spin;
    CFloatSpin* m_min_r_amplitude_spin;
    CFloatSpin* m_max_r_amplitude_spin;
    wxComboBox* m_artifact_y_combo;
    wxComboBox* m_artifact_x_combo;
    CFloatSpin* m_min_activity_spin;
    CFloatSpin* m_max_activity_spin;
    CFloatSpin* m_min_noise_spin;
    CFloatSpin* m_max_noise_spin;
    CFloatSpin* m_min_minimum_spin;
    CFloatSpin* m_max_minimum_spin;
    wxCheckListBox* m_group_cycles_list;
    wxComboBox* m_p_begin_method_combo;
    wxComboBox* m_isoelectric_combo;
    CFloatSpin* m_p_begin_percent_spin;
    wxComboBox* m_p_end_method_combo;
    CFloatSpin* m_p_end_percent_spin;
    wxComboBox* m_t_begin_method_combo;
    CFloatSpin* m_t_begin_percent_spin;
    wxComboBox* m_t_end_method_combo;
    CFloatSpin* m_t_end_percent_spin;
    wxComboBox* m_q_begin_method_combo;
    wxComboBox* m_s_end_method_combo;
    CFloatSpin* m_q_begin_percent_spin;
    CFloatSpin* m_s_end_percent_spin;

    // ---- Working state
    // Beats, states, groups and the hand-edit flag. m_classifier_data holds one record per beat
    // and the two limit records; m_group_starts one more entry than there are groups.
    CECGClassifier m_classifier;
    std::vector<CECGClassifierData>& m_classifier_data;
    std::vector<int>& m_group_starts;
    bool& m_cycles_edited;
    // One window of samples per beat (window k is beat k's; empty for a beat near an end of the
    // data, which then enters no average).
    std::vector<std::deque<float>> m_beat_windows;
    // First and last sample of the averaged-beat window that is shown.
    int m_beat_window_start;
    int m_beat_window_end;
    std::vector<CRealPoint> m_artifact_polygon;
    // The averaged beat last built over the whole window: by "Calculate" the last group's, after
    // the ECG graph was drawn the shown group's (m_average_group, -1 for none); and the shortest
    // R-R of its beats (ms, NaN where not known), which a remeasure reads its amplitudes with.
    std::deque<float> m_average_beat;
    std::deque<float> m_average_qrs_aligned; // its beats aligned on their whole QRS
    double m_average_shortest_rr = std::numeric_limits<double>::quiet_NaN();
    int m_average_group;
    // The sampling rate of each results row's group (samples/s of its block).
    std::vector<double> m_group_rates;
    bool m_reclassify;
    bool m_regroup;
    // The analysed range as display indices; both -1 for the current block, -2 for the file.
    int m_range_start;
    int m_range_end;
    // Display points per second of the loaded channel.
    float m_sample_rate;
    // 1 at the display points where the display pass found an R wave (the raw graph's marks).
    std::vector<float> m_r_marks;
    int m_channel_id;
    CDisplayChannel* m_display_channel;
    std::deque<float> m_channel_data;
    std::deque<float> m_derivative_data;
    // [0], [1] the channel's display Y maximum and minimum; [2], [3] the X maximum and minimum of
    // the averaged-beat window (s from the R wave); the rest the graphs' limits.
    double m_axis_limits[16];
    std::vector<std::vector<CRealPoint>> m_beat_curves;
    std::vector<CRealPoint> m_accepted_points;
    std::vector<CRealPoint> m_rejected_points;
    std::vector<CRealPoint> m_selected_point;
    wxArrayString m_artifact_quantities;
    std::vector<CRealPoint> m_current_beat_curve;
    std::vector<CRealPoint> m_average_beat_curve;
    std::vector<CRealPoint> m_baseline_curve;
    // The line the T wave's height is read against, under the T wave (empty without its onset and end).
    std::vector<CRealPoint> m_t_baseline_curve;
    bool m_autoscale_ecg_x;
    bool m_autoscale_ecg_y;
    bool m_autoscale_artifact_x;
    bool m_autoscale_artifact_y;
    bool m_autoscale_waterfall_x;
    bool m_autoscale_waterfall_y;
    float m_upper_threshold;
    float m_lower_threshold;
    double m_derivative_max;
    double m_derivative_min;
    // The least rate (bpm) the derivative's extremes were read with.
    double m_extremes_least_rate = 0.0;
    float m_sensitivity;

private:
    // The sampling rate of block `block` (the display rate without a document).
    double BlockRate(int block) const;
    // One axis of the view shown: its range and automatic flag (all null for no view).
    struct ViewScale
    {
        double* m_max = nullptr;
        double* m_min = nullptr;
        bool* m_autoscale = nullptr;
    };
    ViewScale ScaleOfView(bool y);
    // "Set X/Y axis Scale" and a scale set on an axis panel, for the view shown.
    void AskViewScale(bool y);
    void TakeAxisScale(bool y);
    // Makes m_average_beat the averaged beat of group g; false when it has none.
    bool AverageOfGroup(int g);
    // Results row of group g, or null.
    std::vector<double>* GroupRow(int g);
    // The artifact plot's two axes over entries 4 to 11 of m_axis_limits.
    ECGArtifactAxis ArtifactAxis(bool y) const;
    void StoreArtifactAxis(bool y, const ECGArtifactAxis& axis);
    int ArtifactQuantity(bool y) const;
    // Empties the rows, the sheet's values and the graph (a calculation that found no group).
    void ClearResults();
    // The tick of each group when the sheet was last filled.
    std::vector<bool> m_filled_ticks;
    void SetPresetParameters(int index);
    // Empties the group list, "Cycles in Group" and the outlier text.
    void ClearGroups();
    void BindEcgEvents();
    // The group selected in the group list (0 when none) and its beat range.
    int SelectedGroup() const;
    // The selected group and its beat range; false when no group is selected or its beats have
    // no stored windows.
    bool SelectedGroupRange(int& g, int& first, int& last) const;

    wxDECLARE_DYNAMIC_CLASS(CECGcalculationsdialog);
};
