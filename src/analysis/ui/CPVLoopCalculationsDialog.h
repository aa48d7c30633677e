// The PV-loop analysis module (analysis type 0): a pressure channel against a volume channel,
// optionally with an ECG, over the stretch between the two cursors of the raw-data strip.
//
// The set-up panel has four pages: "Channels" (pressure, volume and ECG channel with the units),
// "Settings" (ED from the ECG, ESPVR fit type, ES algorithm, ES and ED offsets, PRSW abscissa, tau
// fit limit, detection sensitivity, occlusion files and the source of V0), "Results" (the report)
// and "Display" (what the PV graph shows and the colours of its curves). Loops are found by
// CPVLoopDetection, one row of 39 values each, 27 of them in the results sheet; the average loop
// comes from CPVAverageLoop.
//
// The settings record: m_channels [0] pressure id, [1] volume id, [2] ESPVR fit (0 linear, 1
// quadratic), [3] ECG id or -1; m_params the eight values of CPVLoopSettings; m_texts one
// "#RRGGBB" colour per row of the display sheet.
#pragma once

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/CPVAverageLoop.h"
#include "analysis/CPVLoopDetection.h"
#include "analysis/CPVLoopRelations.h"
#include "analysis/ui/CCalculationsDialogBase.h"
#include "model/COcclusionData.h"

class CDisplayChannel;
class wxCheckBox;
class wxCheckListBox;
class wxComboBox;
class wxSpinCtrl;

class CPVLoopCalculationsDialog : public CCalculationsDialogBase
{
    wxDECLARE_DYNAMIC_CLASS(CPVLoopCalculationsDialog);

public:
    enum
    {
        ID_DIALOG = 10032,
        ID_PRESSURE_CHOICE = 10033,
        ID_VOLUME_CHOICE = 10034,
        ID_ECG_CHOICE = 10035,
        ID_PRESSURE_UNITS = 10036,
        ID_VOLUME_UNITS = 10037,
        ID_USE_ECG = 10039,
        ID_ESPVR_FIT = 10040,
        ID_ES_ALGORITHM = 10041,
        ID_PRSW_BASIS = 10042,
        ID_SENSITIVITY = 10043,
        ID_RESULTS_TEXT = 10044,
        ID_VIEW_PVLOOPS = 10045,
        ID_VIEW_MARKERS = 10051,
        ID_EXPORT_EMAX = 10052,
        ID_EXPORT_AVG_LOOP = 10053,
        ID_EXPORT_PVLOOP = 10054,
        ID_NOTEBOOK = 10055,
        ID_CHANNELS_PAGE = 10056,
        ID_SETTINGS_PAGE = 10057,
        ID_DISPLAY_CHECKLIST = 10058,
        ID_V0_SOURCE = 10059,
        ID_LOAD_OCCLUSION = 10060,
        ID_SAVE_OCCLUSION = 10061,
        ID_DISPLAY_PAGE = 10030,
        ID_TAU_LIMIT = 16829,
        ID_ES_OFFSET = 16835,
        ID_ED_OFFSET = 16836,
    };
    // Client data of the ECG choice's "None".
    static constexpr int kNoEcg = 1000;
    // Rows of the display sheet before the occlusion records, and entries of the display check
    // list before them.
    static constexpr int kDisplayRows = 6;
    static constexpr int kDisplayEntries = 9;
    // Entries of the display check list.
    enum DisplayEntry
    {
        SHOW_PV_LOOPS,
        SHOW_ES,
        SHOW_ED,
        SHOW_ESPVR,
        SHOW_EDPVR,
        SHOW_EES_EA,
        SHOW_TAU_START,
        SHOW_TAU_STOP,
        SHOW_AVERAGE_LOOP
    };
    static constexpr int kTauLimitMax = 15;
    static constexpr int kOffsetLimit = 100;

    CPVLoopCalculationsDialog();
    CPVLoopCalculationsDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                              long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    ~CPVLoopCalculationsDialog() override;

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    bool UpdateDialogWithData(CPtlDocument* document);

    // ---- Overrides of the base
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

    // ---- Handlers
    void OnPvChComboboxSelected(wxCommandEvent& event);
    void OnChecklistboxToggled(wxCommandEvent& event);
    void OnUnitsChanged(wxCommandEvent& event);
    // Graph kind from the "View ..." entries of the graph menu.
    void OnViewGraph(wxCommandEvent& event);
    void OnSaveOcclusionFile(wxCommandEvent& event);
    void OnLoadOcclusionFile(wxCommandEvent& event);
    void OnExportAvgLoop(wxCommandEvent& event);
    void OnExportEmaxData(wxCommandEvent& event);
    void OnExportPVLoop(wxCommandEvent& event);
    // "Get V0 from:": the current data, or the relations and V0 of a loaded occlusion record.
    void OnOccIndexChanged(wxCommandEvent& event);
    // A double click on the PV graph selects the first included loop under the mouse.
    void OnGraphDoubleClick(wxCommandEvent& event);
    // "Calculate PRSW using:" changed: the PRSW X axis scales itself again.
    void OnPRSWGraphChanged(wxCommandEvent& event);

    // ---- Views of the XY graph (m_graph_view 0 … 6)
    void DrawGraphView();
    void DrawPVLoopGraph();
    void DrawPRSWGraph();
    void DrawMaxdPEDVGraph();
    void DrawPVAEDVGraph();
    void DrawPVAESPGraph();
    void DrawEmaxGraph();
    void DrawLocationGraph();

    // ---- Operations
    void OnSetupDisplaySheet();
    // The average of the included loops into m_avg_loop_points (no points without one).
    void CalculateAverageLoop();
    // The settings as the controls show them.
    CPVLoopSettings SettingsFromControls() const;
    // The unit texts of the results sheet for the chosen volume unit.
    void ApplyUnitTexts();
    // Included loops (ticked in the cycle list), one entry per loop.
    std::vector<bool> IncludedLoops() const;
    // The checked state of display entry `entry`.
    bool IsShown(int entry) const;
    // Raises (never lowers) the largest tau fit limit the spin control offers.
    void RaiseTauLimitMax(int bound);

    // ---- Controls (owned by the window tree)
    wxComboBox* m_pressure_choice;
    wxComboBox* m_volume_choice;
    wxComboBox* m_ecg_choice;
    wxComboBox* m_pressure_units_choice;
    wxComboBox* m_volume_units_choice;
    wxCheckBox* m_use_ecg_check;
    wxComboBox* m_espvr_fit_choice;
    wxComboBox* m_es_algorithm_choice;
    wxComboBox* m_prsw_basis_choice;
    wxComboBox* m_v0_source_choice;
    wxSpinCtrl* m_es_offset_spin;
    wxSpinCtrl* m_ed_offset_spin;
    wxSpinCtrl* m_tau_limit_spin;
    wxSpinCtrl* m_sensitivity_spin;
    wxCheckListBox* m_display_checklist;

    // ---- Channels and detection
    CDisplayChannel* m_pressure_channel;
    CDisplayChannel* m_volume_channel;
    CDisplayChannel* m_ecg_channel;
    // Display buffer, sample queues, dP/dt extremes, boundaries and per-loop values.
    CPVLoopDetection m_detection;
    double m_pressure_ymax, m_pressure_ymin, m_volume_ymax, m_volume_ymin;
    int m_sensitivity;

    // ---- Relations, their sources, the point lists and E(t)
    std::unique_ptr<CPVLoopRelations> m_relations;
    std::vector<COcclusionData> m_occlusions;

    // ---- Graph kinds: autoscale flags and stored ranges (maximum, minimum)
    CPVAxisRanges m_ranges;

    // ---- Graph data, normalised to the current view's ranges
    std::vector<CRealPoint> m_avg_loop_points;
    std::vector<std::vector<CRealPoint>> m_occlusion_series;
    std::vector<CRealPoint> m_et_curve;

private:
    void BindEvents();
    // The table, the loop list and the graph without any loop.
    void ClearLoops();
    // The stored X or Y range of graph kind `kind` (kind 0: m_xy_scale); null for none.
    bool GetRange(int kind, bool x_axis, double& max, double& min) const;
    void StoreRange(int kind, bool x_axis, double max, double min);
    CPVScale Scale() const { return CPVScale::FromArray(m_xy_scale); }
    // Channel id of a choice's selection, -1 without one.
    static int SelectedId(const wxComboBox* choice);
    // Refills the "Get V0 from:" choice and the occlusion entries of the display list.
    void UpdateOcclusionControls();
    // Writes `text` to `path` safely; shows a message naming the path when that fails.
    bool SaveText(const wxString& path, const std::string& text);
    // Asks for an export file ("Tab Separated" or "Comma Separated" text) named `name` by
    // default; false when the user cancels. `comma` for the csv filter or a ".csv" name.
    bool AskExportPath(const wxString& name, wxString& path, bool& comma);
    // What a pass of the relations reads from the dialog.
    CPVLoopInput RelationsInput() const;
    // The series in their colours: the first drawn as points, the second as separate segments,
    // every further one as a line.
    void ShowSeries(std::vector<std::vector<CRealPoint>*> series, std::vector<wxColour> colours);
    void SetAxes(const wxString& y_title, const CPVRange& y, const wxString& x_title, const CPVRange& x,
                 const wxString& format = wxT("%g"));
    // Views 1 to 4: the loops' points, the fitted line.
    void DrawRegressionView(std::vector<CRealPoint>& points, std::vector<CRealPoint>& line, const wxString& y_title,
                            const CPVRange& y, const wxString& x_title, const CPVRange& x);
    // "%s (%s)" of a channel's title and unit; empty without a channel.
    static wxString AxisTitle(const CDisplayChannel* channel);
};
