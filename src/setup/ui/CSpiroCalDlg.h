// The set-up of a spirometry volume channel: the flow-head type and its calibration, the
// integral's reset, the zero-flow baseline and, for the gas-corrected volumes, the atmospheric
// conditions. A calibrated flow head takes its curve from a flow-head calibration file.
//
// Filled either from a lone record (the preferences' channel page; samples to plot are optional)
// or from computed channel `index` of acquisition settings with the document, whose display
// channel of the flow channel is plotted with two cursors: the strokes of a calibration syringe
// between them calibrate the flow head, and the mean between them can become the baseline.
//
// Filling makes the record's reset corrections at once (they stay after Cancel); everything
// else reaches the record only through GetCompChSettingsFromDialog.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "setup/SpiroSetupRecord.h"

class CAcquisitionSettings;
class CCompChannelSettings;
class CDisplayChannel;
class CGenGraph;
class CPtlDocument;
class wxButton;
class wxChoice;
class wxComboBox;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;

class CSpiroCalDlg : public wxDialog
{
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 16500;
    static constexpr int ID_FLOW_HEAD = 16501;
    static constexpr int ID_LOAD = 16502;
    static constexpr int ID_CURVE_NAME = 16503;
    static constexpr int ID_CALIBRATION = 16504;
    static constexpr int ID_RESET_TYPE = 16505;
    static constexpr int ID_RESET_VALUE = 16506;
    static constexpr int ID_PRESSURE = 16507;
    static constexpr int ID_INHALED = 16508;
    static constexpr int ID_EXHALED = 16509;
    static constexpr int ID_HUMIDITY = 16510;
    static constexpr int ID_GRAPH = 16511;
    static constexpr int ID_BASELINE_MODE = 16512;
    static constexpr int ID_BASELINE = 16513;
    static constexpr int ID_BASELINE_UNITS = 16514;
    static constexpr int ID_SET_BASELINE = 16515;
    static constexpr int ID_CALIBRATE = 16516;
    static constexpr int ID_VOLUME = 16517;
    static constexpr int ID_CALIBRATION_GAIN = 16518;

    CSpiroCalDlg(wxWindow* parent, int sub_function, wxWindowID id = ID_DIALOG,
                 const wxString& caption = _("Spirometer Calibration Dialog"), const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Preferences: the lone `record` (its reset corrections are made in it), with `count`
    // samples (fractions 0..1 of the plot, not owned) or none.
    void SetDialogParameters(CCompChannelSettings* record, float* data, int count, float, float);
    // Chart: computed channel `index` of `settings`, its flow channel shown from `document`.
    void SetDialogParameters(CAcquisitionSettings* settings, CPtlDocument* document, int index);
    // Writes the dialog into `record`.
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);
    // OK: refused, with a message naming the field, while a shown field holds no number.
    bool TransferDataFromWindow() override;

    void UpdateBaselineChoice();
    void FlowHeadChanged();
    // The line under the calibration field: the gain that the field's number stands for.
    void ShowCalibrationGain();

    // The curve as the dialog holds it (for the tests and the openers).
    const spirosetup::SpiroCurve& GetCurve() const { return m_fields.curve; }
    int GetDisplayPoints() const { return m_points; }

private:
    void CreateControls();
    void Fill(CCompChannelSettings& record);
    void ReadControls();
    void Relayout();
    // The displayed samples of the flow channel and the speed of the displayed points.
    std::vector<double> Deviations(int c1, int c2, double baseline) const;
    double DisplaySpeed() const;
    // The graph's two cursors as ascending point indexes; false without a display channel or when
    // either lies outside the points.
    bool CursorsOnPoints(int& c1, int& c2) const;

    void OnFlowHeadSelected(wxCommandEvent& event);
    void OnResetTypeSelected(wxCommandEvent& event);
    void OnBaselineChoiceChanged(wxCommandEvent& event);
    void OnSetBaseline(wxCommandEvent& event);
    void OnLoadCalCurve(wxCommandEvent& event);
    void OnCalibrateSpirometer(wxCommandEvent& event);

    int m_sub;
    spirosetup::SpiroFields m_fields;
    CDisplayChannel* m_channel = nullptr;
    int m_points = 0;
    std::vector<float> m_samples;
    CPtlDocument* m_document = nullptr;

    wxChoice* m_flow_head = nullptr;
    std::vector<wxWindow*> m_curve_row;
    std::vector<wxWindow*> m_calibration_row;
    std::vector<wxWindow*> m_reset_row;
    wxStaticText* m_curve_name = nullptr;
    wxTextCtrl* m_calibration = nullptr;
    wxStaticText* m_calibration_gain = nullptr;
    wxComboBox* m_reset_type = nullptr;
    wxTextCtrl* m_reset_value = nullptr;
    wxStaticText* m_reset_units = nullptr;
    wxTextCtrl* m_pressure = nullptr;
    wxTextCtrl* m_inhaled = nullptr;
    wxTextCtrl* m_exhaled = nullptr;
    wxTextCtrl* m_humidity = nullptr;
    CGenGraph* m_graph = nullptr;
    wxChoice* m_baseline_mode = nullptr;
    wxTextCtrl* m_baseline = nullptr;
    wxStaticText* m_baseline_units = nullptr;
    wxButton* m_set_baseline = nullptr;
    std::vector<wxWindow*> m_calibrate_row;
    wxTextCtrl* m_volume = nullptr;
};
