// The offline ERG module: every block holding the chosen channel is one sweep; sweeps are sorted
// into recording groups, the selected sweeps of each group averaged, the A wave (minimum in the A
// window) and the B wave (maximum in the B window) read from each average, one results row per
// group. Graphs: the sweeps of one group with its average and A/B labels, the waterfall of group
// averages, and amplitude against light stimulus. The group averages export as text.
//
// Settings record (analysis type 8): channel list entry 0 the channel id; numbers 0 .. 3 the A
// and B windows in ms, 4 the outer sash as a fraction, 5 the module splitter's sash in pixels, 6
// the waterfall offset; texts the groups' notes; the sweep and group selections.
#pragma once

#include <vector>

#include "analysis/CErgGroups.h"
#include "analysis/CErgTraces.h"
#include "analysis/ui/CCalculationsDialogBase.h"

class CDisplayChannel;
class wxComboBox;
class wxNotebook;
class wxSpinCtrl;

class CERGcalculationsdialog : public CCalculationsDialogBase
{
    wxDECLARE_DYNAMIC_CLASS(CERGcalculationsdialog);

public:
    enum
    {
        ID_NOTEBOOK = 10034,
        ID_ERG_CHANNEL = 10036,
        ID_A_START = 10038,
        ID_A_END = 10039,
        ID_B_START = 10040,
        ID_B_END = 10041,
        ID_SWEEPS_LIST = 10042,
        ID_SETTINGS_PAGE = 10043,
        ID_DISPLAY_PAGE = 10044,
        ID_SHOW_ON_GRAPH = 10045,
        ID_RESULTS_TEXT = 10046,
        ID_CALCULATE = 10047,
        ID_STATUS_LABEL = 10048,
        ID_GROUP_TABLE = 10049,
        ID_VIEW_ERG_GRAPH = 10051,
        ID_VIEW_LIGHT_AMP = 10052,
        ID_MODULE_SPLITTER = 10053,
        ID_MODULE_PANEL = 10054,
        ID_WATERFALL_OFFSET = 10055,
    };
    // Graph kinds.
    enum
    {
        GRAPH_ERG = 0,
        GRAPH_LIGHT_AMP = 1,
        GRAPH_WATERFALL = 2,
    };

    CERGcalculationsdialog();
    CERGcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                           long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    int UpdateDialogWithData(CPtlDocument* doc);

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
    void ExportAvgData(wxString& path) override;

    void CalculateERGParameters(bool restoring);
    void CreateRecordingGroupsIfMissing();
    void CalculateParametersForAllGroups();
    void CalculateParametersForCurrentGroup(int group);
    // Shows in the status label why groups have no waves (one reason per group, empty when found).
    void ShowWaveStatus();
    void ShowSweepsInCurrentGroup();
    void SaveCheckedSweepsInfo();
    void UpdateERGGraph();
    void DrawERGGraph();
    void DrawERGWaterFallGraph();
    void DrawLightAmpGraph();
    void UpdateERGGraphScaling();
    void UpdateDisplayLabelsinGraph();

    void OnCalculateButtonClick(wxCommandEvent& event);
    void OnChannelSelected(wxCommandEvent& event);
    void OnGroupSelected(wxCommandEvent& event);
    void OnSweepsListChanged(wxCommandEvent& event);
    void OnViewERGGraph(wxCommandEvent& event);
    void OnViewLightAmpGraph(wxCommandEvent& event);
    void OnWaterfallOffsetChanged(wxSpinEvent& event);
    void OnDisplayChecklistboxToggled(wxCommandEvent& event);

    // ---- Controls
    wxNotebook* m_notebook;
    wxComboBox* m_channel_combo;
    wxSpinCtrl* m_window_spins[4];
    wxSpinCtrl* m_offset_spin;
    CSheet* m_group_table;
    wxCheckListBox* m_show_on_graph;
    wxCheckListBox* m_sweeps_list;
    wxStaticText* m_sweeps_label;
    wxSplitterWindow* m_module_splitter;

    // ---- State
    CErgGroups m_groups;
    std::vector<wxString> m_no_response;
    CErgTraces m_traces;
    std::vector<int> m_list_sweeps;
    int m_current_group;
    bool m_waterfall;
    double m_rate;
    CDisplayChannel* m_channel;
    int m_waterfall_offset;
    double m_x_max, m_x_min;
    double m_y_max, m_y_min;
    bool m_auto_scale_x, m_auto_scale_y;
    bool m_scaling_changed;
    // The graph's copies of the current point sets.
    std::vector<std::vector<CRealPoint>> m_trace_points;
    std::vector<CRealPoint> m_selected_points;
    std::vector<CRealPoint> m_average_points;
    std::vector<CRealPoint> m_light_points;

private:
    // The four window bounds in ms from the spins.
    std::vector<double> Windows() const;
    // Light stimuli and notes of every group from the group table into the rows and row texts.
    void ReadGroupTable();
    // The results sheet from the rows (one per group).
    void FillResultsTable();
    // Empties the lists and tables of a calculation that found nothing.
    void ClearResults();
    std::vector<bool> SweepsListTicks() const;
};
