// The dose-response module (analysis type 5): selections cut at marks that name a concentration
// (or on channels whose title names one), one results row per concentration, a four-parameter
// Hill fit of mean response against log concentration, the traces of one concentration and the
// dose-response (Schild) plot, and ".tvxdrd" files that pool selections of several recordings.
// The numbers are done by CDRConcentrationTable, CDRResults and CHillFit; this dialog shows them.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include <wx/colour.h>
#include <wx/grid.h>

#include "analysis/CDRConcentrationTable.h"
#include "analysis/CDRResults.h"
#include "analysis/ui/CCalculationsDialogBase.h"
#include "model/CDoseResponseData.h"

class CFloatSpin;
class wxChoice;
class wxComboBox;
class wxListBox;
class wxRadioBox;
class wxTextCtrl;

class CDRcalculationsdialog : public CCalculationsDialogBase
{
public:
    enum
    {
        ID_DIALOG = 10032,
        ID_NOTEBOOK = 10033,
        ID_CHANNEL_PAGE = 10034,
        ID_CHANNEL_LIST = 10035,
        ID_COMPOUND_PAGE = 10036,
        ID_FIT_PAGE = 10037,
        ID_NAME_TEXT = 10038,
        ID_UNITS_TEXT = 10039,
        ID_STUDY_TYPE = 10040,
        ID_SETTINGS_PAGE = 10044,
        ID_START_KIND = 10045,
        ID_MARK_TEXT = 10046,
        ID_START_OFFSET = 10047,
        ID_T0_OFFSET = 10048,
        ID_DURATION = 10049,
        ID_BASELINE_KIND = 10051,
        ID_BASELINE_FROM = 10052,
        ID_BASELINE_TO = 10053,
        ID_RESPONSE_KIND = 10054,
        ID_RESPONSE_FROM = 10055,
        ID_RESPONSE_TO = 10056,
        ID_CONC_TABLE = 10058,
        ID_INFO_TEXT = 10059,
        ID_CALCULATE = 10060,
        ID_CONC_LIST = 10062,
        ID_SELECTION_LIST = 10063,
        ID_VIEW_DR_GRAPH = 10064,
        ID_VIEW_SCHILD = 10065,
        ID_FIT_TABLE = 10066,
        ID_CURVE_FIT = 10067,
        ID_SAVE_DATA = 10068,
        ID_LOAD_DATA = 10069,
    };
    // Rows of the fit table, in parameter order, and its columns.
    enum { FIT_GUESS_COL, FIT_VALUE_COL, FIT_SD_COL };

    CDRcalculationsdialog();
    CDRcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    ~CDRcalculationsdialog() override;

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    int UpdateDialogWithData(CPtlDocument* doc);

    // ---- The base's operations
    void OnIdle(wxIdleEvent& event) override;
    void OnGraphMenu(wxCommandEvent& event) override;
    void CreateSetupPanelControls() override;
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
    // The raw-data strip is not built here; nothing to recalculate from cursors.
    void OnRawDataChanged() override { m_recalc_pending = false; }

    // ---- Handlers
    void OnCalculateButtonClick(wxCommandEvent& event);
    void OnCurvefitButtonClick(wxCommandEvent& event);
    void OnConcTableEdited(wxGridEvent& event);
    void OnConcTableDoubleClick(wxGridEvent& event);
    void SetConcTableDropDown(wxCommandEvent& event);
    void OnSelectionStartComboChanged(wxCommandEvent& event);
    void OnBaselineComboChanged(wxCommandEvent& event);
    void OnConcSelected(wxCommandEvent& event);
    void OnViewDRGraph(wxCommandEvent& event);
    void OnViewSchildGraph(wxCommandEvent& event);
    void OnSaveDRfile(wxCommandEvent& event);
    void OnLoadDRfile(wxCommandEvent& event);
    // A cursor move on the raw-data strip: the selections are measured again at the next idle.
    void OnClassifierChanged(wxCommandEvent& event);

    // ---- Calculation and views
    void UpdateBaselineControls();
    void UpdateSelectionListBox();
    void UpdateDataTable();
    void CurveFit();
    void UpdateDRGraph();
    void DrawDRGraph();
    void UpdateSchildGraph();
    void DrawSchildGraph();
    void UpdateGraphColors();
    // Writes and reads the selections; false (with a message naming the path) on failure.
    bool SaveSelections(const wxString& path);
    bool LoadSelections(const wxString& path);

    // ---- Controls (owned by the window hierarchy)
    wxListBox* m_channel_list;
    wxTextCtrl* m_name_text;
    wxTextCtrl* m_units_text;
    wxRadioBox* m_study_type;
    wxComboBox* m_start_kind;
    wxComboBox* m_mark_text;
    CFloatSpin* m_start_offset;
    CFloatSpin* m_t0_offset;
    CFloatSpin* m_duration;
    wxChoice* m_baseline_kind;
    CFloatSpin* m_baseline_from;
    CFloatSpin* m_baseline_to;
    std::vector<wxWindow*> m_baseline_window_labels;
    wxChoice* m_response_kind;
    CFloatSpin* m_response_from;
    CFloatSpin* m_response_to;
    CSheet* m_conc_table;
    CSheet* m_fit_table;
    wxCheckListBox* m_selection_list;
    wxGridCellAttr* m_title_choice_attr;
    wxGridCellAttr* m_mark_choice_attr;

    // ---- Concentrations
    int m_num_conc;
    // One per stored concentration row (those holding a number), in table order.
    std::vector<double> m_conc_values;
    std::vector<wxString> m_conc_labels;
    // One per table row, the entry row's last.
    std::vector<wxColour> m_conc_colours;
    CDRConcentrationTable::Concentrations m_conc;
    bool m_conc_table_edited;

    // ---- Selections and results
    std::vector<CDoseResponseData> m_selections;
    int m_selected_conc_index;
    std::optional<double> m_selected_conc;
    std::vector<wxColour> m_display_colours;

    // ---- Graph data
    CDRResults::TraceView m_traces;
    std::vector<CRealPoint> m_schild_points;
    std::vector<CRealPoint> m_fit_curve;
    std::vector<std::vector<CRealPoint>*> m_dr_series;
    std::vector<wxColour> m_plot_colours;
    std::vector<int> m_plot_styles;
    CDRResults::TraceRanges m_trace_range;
    double m_schild_x_max, m_schild_x_min, m_schild_y_max, m_schild_y_min;
    CHillFit::Outcome m_fit;
    // The automatic guesses the fit last wrote into the "Initial Guess" column.
    std::array<wxString, CHillFit::NUM_PARAMS> m_auto_guess_text;
    wxString m_default_file_name;

private:
    void BindEvents();
    std::vector<DRTableRow> TableRows() const;
    void AddConcRow(const DRTableRow& row);
    // Reads the concentration rows into m_conc (and the values and labels) and refills the Conc.
    // list; a number in the entry row first gets a new entry row below it.
    void ReadConcentrations();
    double Duration() const;
    std::vector<bool> SelectionTicks() const;

    wxDECLARE_DYNAMIC_CLASS(CDRcalculationsdialog);
};
