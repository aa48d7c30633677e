// "Normalization Dialog": the vessel-normalization points of one channel (micrometer reading and
// force), each point's effective pressure, and the exponential fit of wall tension against
// circumference with its crossing of the target pressure's isobar (IC100), the chosen fraction of
// it (IC1) and the micrometer setting. The channel's record changes only through
// GetDataFromDialog, which the caller runs after OK.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "graphs/CRealPoint.h"

class CDisplayChannel;
class CFloatSpin;
class CGenGraph;
class CMultiYAxisPanel;
class CSheet;
class wxSpinCtrl;
class wxSpinEvent;
class wxSpinDoubleEvent;
class wxStaticText;

class CNormalizationDialog : public wxDialog
{
public:
    enum
    {
        ID_TARGET = 16971,
        ID_RATIO = 16972,
        ID_WIRE = 16973,
        ID_LENGTH = 16974,
        ID_TABLE = 16975,
        ID_DELETE = 16976,
        ID_GRAPH = 16977,
        ID_Y_AXIS = 16978,
        ID_FIT = 16979,
        ID_EQUATION = 16980,
        ID_RESULTS = 16981,
        ID_X_MIN = 16982,
        ID_X_MID = 16983,
        ID_X_MAX = 16984,
    };

    CNormalizationDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Fills the dialog from the channel's normalization record.
    void UpdateDialogWithData(CDisplayChannel* channel);
    // Stores the table and the four settings into the channel's record.
    void GetDataFromDialog(CDisplayChannel* channel);

    // Reads the micrometer and force columns; false, with the message naming the column and the
    // points read before kept, when a cell is no number.
    bool ReadDataFromTable();
    void UpdateData();
    void OnFitData();

    // OK: refused, with the message, while a micrometer or force cell is no number.
    bool TransferDataFromWindow() override;

    const std::vector<std::vector<CRealPoint>>& GetSeries() const { return m_series; }

private:
    void CreateControls();
    void OnDeletePoint(wxCommandEvent& event);

    CDisplayChannel* m_channel = nullptr;
    std::vector<float> m_micrometer;
    std::vector<float> m_force;
    // Data points, IC markers, isobar and fitted curve.
    std::vector<std::vector<CRealPoint>> m_series;

    CFloatSpin* m_target = nullptr;
    wxSpinCtrl* m_ratio = nullptr;
    wxSpinCtrl* m_wire = nullptr;
    CFloatSpin* m_length = nullptr;
    CSheet* m_table = nullptr;
    CGenGraph* m_graph = nullptr;
    CMultiYAxisPanel* m_y_axis = nullptr;
    wxStaticText* m_x_min = nullptr;
    wxStaticText* m_x_mid = nullptr;
    wxStaticText* m_x_max = nullptr;
    wxStaticText* m_equation = nullptr;
    wxStaticText* m_results = nullptr;
};
