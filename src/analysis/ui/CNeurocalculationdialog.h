// The spike-sorting module (analysis type 10): finds the spikes of one channel in the block shown
// in the middle of the main chart, either between the raw strip's cursors or over the whole
// block, cuts a window of samples around each, sorts them into groups of N spikes or N seconds,
// lists one results row per group and shows the spikes of the selected group with their average.
//
// Detection and grouping run on "Find All Spikes". A change of the channel, the minimum
// amplitude, the spike duration, the data range or the cursors makes the next press detect again;
// a change of the group size or its unit makes it regroup the spikes found. The Classifier page
// is laid out only: every spike is of type A.
#pragma once

#include <deque>
#include <vector>

#include "analysis/CSpikeSorting.h"
#include "analysis/ui/CCalculationsDialogBase.h"
#include "dsp/CSpikeClassifierData.h"

class CDisplayChannel;
class CFloatSpin;
class wxComboBox;
class wxRadioButton;
class wxSpinCtrl;

class CNeurocalculationdialog : public CCalculationsDialogBase
{
public:
    enum
    {
        ID_NEURO_DIALOG = 10032,
        ID_NOTEBOOK = 10034,
        ID_CHANNELS_PAGE = 10035,
        ID_SPIKE_CHANNEL = 10036,
        ID_SELECTION = 10037,
        ID_COMPLETE_BLOCK = 10038,
        ID_SETTINGS_PAGE = 10039,
        ID_MIN_AMPLITUDE = 10040,
        ID_SPIKE_DURATION = 10041,
        ID_AVERAGE = 10042,
        ID_AVERAGE_UNIT = 10043,
        ID_CLASSIFIER_PAGE = 10044,
        ID_SPIKE_TYPE = 10045,
        ID_NEW_TYPE = 10046,
        ID_DELETE_TYPE = 10047,
        ID_RENAME_TYPE = 10048,
        ID_MIN_WIDTH = 10049,
        ID_MAX_WIDTH = 10050,
        ID_MIN_HEIGHT = 10051,
        ID_MAX_HEIGHT = 10052,
        ID_MIN_SHAPE = 10053,
        ID_MAX_SHAPE = 10054,
        ID_GET_SHAPE = 10055,
        ID_CLASSIFIER_PLOT = 10056,
        ID_PLOT_Y = 10057,
        ID_PLOT_X = 10058,
        ID_RESULTS_TEXT = 10059,
        ID_FIND_SPIKES = 10060,
        ID_GROUP_CYCLES = 10062,
        ID_VIEW_NEURO_GRAPH = 10063,
    };

    CNeurocalculationdialog();
    CNeurocalculationdialog(wxWindow* parent, wxWindowID id, const wxString& title,
                            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                            long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    ~CNeurocalculationdialog() override;

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    // Binds the dialog to `doc` and its type-10 record; 1.
    int UpdateDialogWithData(CPtlDocument* doc);

    // ---- Virtual operations of the base
    void OnGraphMenu(wxCommandEvent& event) override;
    void CreateSetupPanelControls() override;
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
    void OnTableCellSelected(wxGridEvent& event) override;
    void ExportAvgData(wxString& path) override;

    // ---- The module's operations
    // "Find All Spikes": detects when asked to, groups, fills the rows and the sheet.
    void CalculateNEUROParameters();
    // The detection over the chosen range.
    void OnSettingsDataChanged();
    // Types (all type A) and groups, when a regrouping is pending.
    void AssignSpikeTypestoCycles();
    void SortCyclesIntoGroups();
    // Lists the spikes of the selected group in "Cycles in Group".
    void ShowCyclesInCurrentGroup();
    void UpdateNEUROGraph();
    void DrawNEUROGraph();
    // The settings the controls show.
    SpikeSettings ControlSettings() const;

    // ---- Handlers
    void OnNEUROChComboboxSelected(wxCommandEvent& event);
    void OnCalculateButtonClick(wxCommandEvent& event);
    void OnGroupSelected(wxCommandEvent& event);
    // "Plot": the chosen measure of every spike found against the other, one point a spike.
    void OnClassifierPlot(wxCommandEvent& event);
    void DrawMeasurePlot();

    // ---- Controls (owned by their parents)
    wxComboBox* m_spike_channel_combo;
    wxRadioButton* m_selection_radio;
    wxRadioButton* m_complete_block_radio;
    CFloatSpin* m_min_amplitude_spin;
    wxSpinCtrl* m_average_spin;
    CFloatSpin* m_spike_duration_spin;
    wxComboBox* m_average_unit_combo;
    wxComboBox* m_spike_type_combo;
    CFloatSpin* m_min_width_spin;
    CFloatSpin* m_max_width_spin;
    CFloatSpin* m_min_height_spin;
    CFloatSpin* m_max_height_spin;
    CFloatSpin* m_min_shape_spin;
    CFloatSpin* m_max_shape_spin;
    wxComboBox* m_plot_y_combo;
    wxComboBox* m_plot_x_combo;
    wxCheckListBox* m_group_cycles_list;

    // ---- State
    int m_current_type;
    bool m_detect_pending;
    // 1 at the maxima found on the raw strip, one per display point.
    std::vector<float> m_peak_marks;
    double m_max_view_time;
    double m_min_view_time;
    CDisplayChannel* m_channel;
    double m_channel_y_max;
    double m_channel_y_min;
    int m_channel_id;
    // The channel's value at every display point.
    std::deque<float> m_channel_values;
    // Display points per second.
    float m_sample_rate;
    // Samples per second of the block the spikes were searched in.
    double m_block_rate;
    // The whole window's average of the group shown last.
    std::vector<float> m_average_spike;
    std::vector<CSpikeClassifierData> m_spikes;
    std::vector<std::deque<float>> m_spike_snippets;
    std::vector<int> m_group_starts;
    // Display points of the analysed range; -1 for a whole block.
    int m_range_start;
    int m_range_stop;
    // Where the "seconds" groups are counted from: the range start in block samples, -1 for a
    // whole block.
    long m_group_origin;
    bool m_regroup_pending;
    std::vector<std::vector<CRealPoint>> m_group_spike_curves;
    std::vector<CRealPoint> m_selected_spike_curve;
    std::vector<CRealPoint> m_average_curve;
    // The measure plot (graph view 1) and its ranges: X max, X min, Y max, Y min.
    std::vector<CRealPoint> m_measure_points;
    double m_measure_scale[4] = {1.0, 0.0, 1.0, 0.0};
    int m_first_shown_sample;
    int m_last_shown_sample;
    bool m_x_autoscale;
    bool m_y_autoscale;

private:
    // Clears the groups, rows, sheet and graph after a detection that found no spike.
    void ClearResults();

    wxDECLARE_DYNAMIC_CLASS(CNeurocalculationdialog);
};
