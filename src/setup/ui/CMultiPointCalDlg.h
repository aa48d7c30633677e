// "Multipoint Units Conversion Dialog": the set-up of a multipoint calibration channel. The user
// measures a current value of the source channel between two cursors, types the calibrated value
// it stands for and adds the pair to the table ("Convert"); "Fit" fits the chosen equation type to
// the table and makes its expression the channel's formula in A; "Export" writes the table and
// the fit as text or the dialog as an image. OK writes the type, expression, table and unit name
// into the computed channel of the settings it is given.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include "graphs/CRealPoint.h"
#include "setup/MultipointFit.h"

class CAcquisitionSettings;
class CCompChannelSettings;
class CDisplayChannel;
class CGenGraph;
class CSheet;
class wxComboBox;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class CMultiPointCalDlg : public wxDialog
{
public:
    enum
    {
        ID_DIALOG = 16950,
        ID_TRACE = 16951,
        ID_CONVERT = 16952,
        ID_MEASURE = 16953,
        ID_CURRENT = 16954,
        ID_CALIBRATED = 16955,
        ID_UNIT_NAME = 16956,
        ID_TABLE = 16957,
        ID_XY = 16958,
        ID_FIT = 16959,
        ID_FIT_TYPE = 16960,
        ID_ORDER_LABEL = 16961,
        ID_ORDER = 16962,
        ID_EQUATION = 16963,
        ID_R_LABEL = 16964,
        ID_ERROR_LABEL = 16965,
        ID_EXPORT = 16966,
    };

    CMultiPointCalDlg(wxWindow* parent, wxWindowID id, const wxString& caption,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Fills the dialog from the computed channel's record and binds the source's display channel
    // (null: no trace).
    void SetDialogParameters(CCompChannelSettings* record, CDisplayChannel* source);
    // Writes the dialog into computed channel `index` of `settings`.
    void GetSettings(CAcquisitionSettings* settings, int index);
    // The dialog as shown, with the two graphs' pictures over their places.
    wxBitmap GetScreenBitmap();

    const wxString& GetExpression() const { return m_expression; }
    std::vector<multipoint::Row> GetRows() const;

    // OK: refused, with the message, while a table cell is no number.
    bool TransferDataFromWindow() override;

private:
    // True when every table cell is a number; otherwise shows the message naming the column and
    // puts the table's cursor on the cell.
    bool TableReadable();
    void CreateControls();
    void ShowOrder(bool shown);
    void OnCursorsChange(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);
    void OnEqChanged(wxCommandEvent& event);
    void OnFit(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    bool ExportText(const wxString& path);
    bool ExportImage(const wxString& path, bool jpeg);

    CDisplayChannel* m_channel = nullptr;
    wxString m_expression = wxT("A");
    // The plot's points (current, calibrated) and fitted curve (current, fitted), as fractions.
    std::vector<CRealPoint> m_points, m_curve;

    CGenGraph* m_trace = nullptr;
    wxComboBox* m_measure = nullptr;
    wxTextCtrl* m_current_value = nullptr;
    wxTextCtrl* m_calibrated_value = nullptr;
    wxTextCtrl* m_unit_name = nullptr;
    CSheet* m_table = nullptr;
    CGenGraph* m_xy = nullptr;
    wxComboBox* m_fit_type = nullptr;
    wxStaticText* m_order_label = nullptr;
    wxSpinCtrl* m_order = nullptr;
    wxTextCtrl* m_equation = nullptr;
    wxStaticText* m_r_label = nullptr;
    wxStaticText* m_error_label = nullptr;
};
