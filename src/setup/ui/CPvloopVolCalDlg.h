// "PVLoop Volume Calibration Dialog": the parallel volume (or parallel conductance) of a
// conductance-catheter volume channel from recorded data. The user places the raw graph's two
// cursors around a saline bolus; every change of a channel or a cursor re-reads the display data,
// finds the cycles between the cursors and fits their end-systolic volumes to the end-diastolic
// ones. OK hands back the two channels and, after a successful calculation, the parallel value.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "graphs/CRealPoint.h"
#include "model/CSourceChannelList.h"

class CAcquisitionSettings;
class CGenGraph;
class CPtlDocument;
class CSheet;
class wxComboBox;
class wxStaticText;

class CPvloopVolCalDlg : public wxDialog
{
public:
    enum
    {
        ID_DIALOG = 17760,
        ID_RAW_GRAPH = 17761,
        ID_PRESSURE = 17762,
        ID_VOLUME = 17763,
        ID_TABLE = 17764,
        ID_FIT_GRAPH = 17765,
        ID_EQUATION = 17766,
        ID_R_VALUE = 17767,
        ID_SSE = 17768,
        ID_PARALLEL = 17769,
        ID_EXPORT = 17770,
    };

    // Mode 0 is the volume form, any other the conductance form.
    CPvloopVolCalDlg(wxWindow* parent, int mode, wxWindowID id = ID_DIALOG,
                     const wxString& caption = _("PVLoop Volume Calibration Dialog"),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                     long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Offers the pressure channels before computed channel `index` and, as the volume channel, its
    // first source only; reads the channels' display data from `document` and calculates.
    void SetDialogParameters(const CAcquisitionSettings* settings, int index, float alpha, CPtlDocument* document);
    // Writes the volume and pressure channels (sources 0 and 1; a list without a selection keeps
    // the record's channel) and, when a calculation succeeded, the parallel value.
    void GetSettings(CAcquisitionSettings* settings);

    // Re-reads both channels, plots them and, for two different channels, calculates.
    void OnChChanged();
    bool HasResult() const { return m_calculated; }
    double GetParallelValue() const { return m_parallel; }

private:
    void CreateControls();
    void CalculateParallelVolume();

    float m_alpha = 1.0f;
    int m_mode = 0;
    int m_cur_ch_index = -1;
    CPtlDocument* m_document = nullptr;
    int m_points = 0;
    std::vector<float> m_work;
    float m_top = 1.0f;
    float m_bottom = 0.0f;
    double m_parallel = 0.0;
    bool m_calculated = false;
    wxString m_units = wxT("uL");
    CSourceChannelList m_pressure_list;
    CSourceChannelList m_volume_list;
    std::vector<CRealPoint> m_points_set;
    std::vector<CRealPoint> m_identity;
    std::vector<CRealPoint> m_line;

    CGenGraph* m_raw_graph = nullptr;
    wxComboBox* m_pressure = nullptr;
    wxComboBox* m_volume = nullptr;
    CSheet* m_table = nullptr;
    CGenGraph* m_fit_graph = nullptr;
    wxStaticText* m_equation = nullptr;
    wxStaticText* m_r_value = nullptr;
    wxStaticText* m_sse = nullptr;
    wxStaticText* m_parallel_text = nullptr;
};
