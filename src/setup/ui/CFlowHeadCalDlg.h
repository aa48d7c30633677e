// The calibration of a flow head from recorded strokes of a calibration syringe: the user picks
// the flow channel, places the cursors around the strokes, gives the seconds of zero flow at the
// first cursor and the syringe volume, and presses "Calibrate difference between cursors to".
// The dialog builds the flow head's curve level by level, draws it with its fitted polynomial and
// asks at once where to save it as a flow-head calibration file. Nothing goes into the document.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "graphs/CRealPoint.h"
#include "setup/StrokeCalibration.h"

class CAxisPanel;
class CDisplayChannel;
class CFloatSpin;
class CGenGraph;
class CPtlDocument;
class wxComboBox;

class CFlowHeadCalDlg : public wxDialog
{
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 16530;
    static constexpr int ID_FLOW_GRAPH = 16531;
    static constexpr int ID_CHANNEL = 16532;
    static constexpr int ID_BASELINE = 16533;
    static constexpr int ID_CALIBRATE = 16534;
    static constexpr int ID_VOLUME = 16535;
    static constexpr int ID_CAL_GRAPH = 16536;
    static constexpr int ID_Y_AXIS = 16537;
    static constexpr int ID_X_AXIS = 16538;

    CFlowHeadCalDlg(wxWindow* parent, wxWindowID id = ID_DIALOG,
                    const wxString& caption = _("FlowHead Calibration Dialog"), const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    void SetDialogParameters(CPtlDocument* document);
    // Follows the selected flow channel: plots it with two cursors, or hides the graph.
    void FlowChannelChanged();
    // Asks for a file and writes the curve of the last calibration; false when nothing was written.
    bool SaveCalCurve();

    const strokecal::FlowHeadResult& GetResult() const { return m_result; }
    const std::vector<CRealPoint>& GetRawPoints() const { return m_raw_points; }
    int GetDisplayPoints() const { return m_points; }

private:
    void CreateControls();
    void ShowCurve(double xmax, double ymin, double ymax);
    void OnFlowChannelChanged(wxCommandEvent& event);
    void OnCalibrateFlowHead(wxCommandEvent& event);

    CPtlDocument* m_document = nullptr;
    int m_channel_id = -1;
    CDisplayChannel* m_channel = nullptr;
    int m_points = 0;
    strokecal::FlowHeadResult m_result;
    std::vector<CRealPoint> m_raw_points;
    std::vector<CRealPoint> m_fitted_points;

    CGenGraph* m_flow_graph = nullptr;
    wxComboBox* m_channels = nullptr;
    CFloatSpin* m_baseline = nullptr;
    CFloatSpin* m_volume = nullptr;
    CGenGraph* m_cal_graph = nullptr;
    CAxisPanel* m_y_axis = nullptr;
    CAxisPanel* m_x_axis = nullptr;
};
