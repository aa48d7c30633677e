// The offline metabolic module: the O2, CO2 and volume channels of the block under the display
// centre, with an optional heart-rate and energy channel and the subject's data, give one row of
// averaged metabolic values per segment (the document computes them), with the volume columns
// corrected to BTPS. The rows are plotted in eleven fixed graphs or a custom X/Y graph; a double
// click on the graph selects the segment under the pointer. The subject can be saved to and
// loaded from a ".tvxsub" file.
//
// Mode 0 is breath by breath (analysis type 3, 18 columns), any other mode the mixing chamber
// (type 4, 15 columns). The record's layout is that of CMetabolicSetup.
#pragma once

#include <functional>
#include <vector>

#include "analysis/CMetabolicGraphData.h"
#include "analysis/CMetabolicSetup.h"
#include "analysis/CSubjectFile.h"
#include "analysis/ui/CCalculationsDialogBase.h"

class CDisplayChannel;
class CFloatSpin;
class wxBookCtrlEvent;
class wxChoice;
class wxNotebook;
class wxSpinCtrl;

class CMetabolicCalculationsDialog : public CCalculationsDialogBase
{
    wxDECLARE_DYNAMIC_CLASS(CMetabolicCalculationsDialog);

public:
    enum
    {
        ID_O2_CHANNEL = 10033,
        ID_CO2_CHANNEL = 10034,
        ID_VOLUME_CHANNEL = 10035,
        ID_HEART_RATE_CHANNEL = 10036,
        ID_ENERGY_CHANNEL = 10037,
        ID_LOAD_SUBJECT = 10038,
        ID_SAVE_SUBJECT = 10039,
        ID_NAME = 10040,
        ID_PROTOCOL = 10041,
        ID_AGE = 10042,
        ID_SEX = 10043,
        ID_AVERAGE = 10044,
        ID_HEIGHT = 10045,
        ID_WEIGHT = 10046,
        ID_INSP_O2 = 10047,
        ID_INSP_CO2 = 10048,
        ID_FLOW_RATE = 10049,
        ID_NOTE_TEXT = 10050,
        ID_HEIGHT_UNITS = 10051,
        ID_WEIGHT_UNITS = 10052,
        ID_CALCULATE = 10053,
        ID_STATUS_LABEL = 10054,
        ID_VIEW_FIRST = 10055,
        ID_VIEW_LAST = 10067,
        ID_RESULTS_PAGE = 10068,
        ID_NOTEBOOK = 10069,
        ID_CHANNELS_PAGE = 10070,
        ID_SETTINGS_PAGE = 10071,
        ID_REPORT_TEXT = 10072,
        ID_CUSTOM_PAGE = 10073,
        ID_X_CHOICE = 10074,
        ID_CUSTOM_SHEET = 10075,
        ID_PLOT = 10076,
    };
    static constexpr int CUSTOM_ROWS = 4;

    CMetabolicCalculationsDialog();
    CMetabolicCalculationsDialog(wxWindow* parent, int mode, wxWindowID id, const wxString& caption,
                                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX |
                                              wxRESIZE_BORDER);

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
    // `status`, with the notes on the channels' units and on empty cells after it.
    void SetStatus(const wxString& status);
    // Shows `text` on the status line beside Calculate, wrapped over the lines it needs within
    // the settings page, its whole text also under the pointer.
    void ShowStatusText(const wxString& text);
    void WrapStatus();
    void LoadParameterData() override;
    void SaveParameterData() override;
    virtual void OnViewGraph(wxCommandEvent& event);

    // The report for the volume display channel (null: none); sets the BTPS factor afresh.
    void UpdateInfoString(CDisplayChannel* volume);
    // Checks the channels the current graph needs, draws it, lays out the graph pane and
    // refreshes the summary rows.
    void ViewGraph();
    void Draw_Custom_Graph();

    void OnMBChComboboxSelected(wxCommandEvent& event);
    void OnPlotCustomGraph(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnCustomYAxisDoubleClick(wxGridEvent& event);
    void OnGraphDoubleClick(wxCommandEvent& event);
    void OnLoadSubject(wxCommandEvent& event);
    void OnSaveSubject(wxCommandEvent& event);

    // The values the controls show, and back.
    CMetabolicSetup::Values ReadControls() const;
    void WriteControls(const CMetabolicSetup::Values& values);
    CSubject ReadSubject() const;
    void WriteSubject(const CSubject& subject);

    // Stands in for the document's calculation (tests feed fixed rows).
    using Calculation = std::function<void(COfflineCalcData& record, std::vector<std::vector<double>>& rows,
                                           std::vector<wxString>& texts)>;
    Calculation m_calculation;

    // ---- Controls
    wxNotebook* m_notebook;
    wxComboBox* m_channel_combos[CMetabolicSetup::ROLES];
    wxTextCtrl* m_name;
    wxTextCtrl* m_protocol;
    wxSpinCtrl* m_age;
    wxComboBox* m_sex;
    wxSpinCtrl* m_average;
    wxComboBox* m_height_units;
    wxSpinCtrl* m_height;
    wxComboBox* m_weight_units;
    wxSpinCtrl* m_weight;
    CFloatSpin* m_insp_o2;
    CFloatSpin* m_insp_co2;
    CFloatSpin* m_flow_rate;
    wxStaticText* m_flow_rate_label;
    wxStaticText* m_status_label;
    wxChoice* m_x_choice;
    CSheet* m_custom_sheet;
    wxTextCtrl* m_report_text;

    // ---- State
    int m_mode;
    double m_btps;
    // Litres in one unit of the volume channel, and the status's note on its unit (empty for
    // litres): channelunits::BreathVolumeUnits.
    double m_litres = 1.0;
    wxString m_unit_note;
    wxString m_status_text_shown; // the status line's text, unwrapped
    double m_insp_o2_value, m_insp_co2_value, m_weight_kg;
    int m_heart_rate_id, m_energy_id;
    CMetabolicSetup::Ranges m_ranges;
    int m_graph_number;
    int m_pick_column;
    std::vector<wxColour> m_custom_colours;
    std::vector<CRealPoint> m_points[CUSTOM_ROWS];

private:
    // Hands a plot to the XY graph and its axes; false when there was nothing to draw.
    bool ShowPlot(const CMetabolicGraphData::Plot& plot, bool custom);
};
