// The calcium-transient analysis module (analysis type 6): one calcium channel of the recording
// shown in the main chart; the transients between the two cursors of the raw-data strip, 19
// result columns per transient, the average of the ticked transients with the selected one and
// four markers in the XY graph, and the export of the average transient.
//
// Settings record: m_channels[0] the calcium channel's id (written at every channel change),
// m_params[0..2] "Tau: Fit upto", "DPDT A" and "DPDT B" (written at every recalculation).
// The detection and the averaging are CCATransientAnalysis and CCAAverage; this dialog only moves
// their results into its controls.
#pragma once

#include <deque>
#include <vector>

#include "analysis/CCAAverage.h"
#include "analysis/CCATransientAnalysis.h"
#include "analysis/ui/COverlayCalculationsDialog.h"

class CDisplayChannel;
class CFloatSpin;
class wxComboBox;
class wxSpinDoubleEvent;

class CCAcalculationsdialog : public COverlayCalculationsDialog
{
    wxDECLARE_DYNAMIC_CLASS(CCAcalculationsdialog);

public:
    static constexpr int kAnalysisType = 6;

    enum
    {
        ID_CA_DIALOG = 10032,
        ID_CA_CHANNEL = 10033,
        ID_CA_INFO_TEXT = 10036,
        ID_EXPORT_AVG_CYCLE = 10037,
        ID_TAU_LIMIT = 16829,
        ID_DPDT_A = 16832,
        ID_DPDT_B = 16833,
    };

    CCAcalculationsdialog();
    CCAcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);

    // Binds the dialog to the document: title, record, columns, controls, channel data; 1.
    int UpdateDialogWithData(CPtlDocument* document);

    void CreateSetupPanelControls() override;
    void LoadParameterData() override;
    // The record already holds the last channel and the settings of the last recalculation.
    void SaveParameterData() override {}
    void OnChChanged() override;
    void OnCAPChComboboxSelected(wxCommandEvent& event);
    void OnRawDataChanged() override;
    void UpdateGraph() override;
    void DrawCAGraph();

    // The overlay's graph menu with "Export Avg. data"; the scale commands are the overlay's.
    void OnGraphMenu(wxCommandEvent& event) override;
    CDisplayChannel* OverlayChannel() const override { return m_channel; }

    // "Export Avg. data": asks for a file and writes the average transient there.
    void OnExportAvgCycle(wxCommandEvent& event);
    // Writes the average-transient export to `path`; false when nothing complete was written.
    bool ExportAvgCycleTo(const wxString& path) const;

    // The channel's values and slopes per display point.
    const std::deque<float>& Values() const { return m_analysis.Values(); }
    const std::deque<float>& Slopes() const { return m_analysis.Slopes(); }
    const std::vector<double>& Average() const { return m_average.Average(); }

    wxComboBox* m_channel_combo;
    CFloatSpin* m_tau_limit_spin;
    CFloatSpin* m_dpdt_a_spin;
    CFloatSpin* m_dpdt_b_spin;
    CDisplayChannel* m_channel;

private:
    void OnSettingChanged(wxSpinDoubleEvent& event);
    // The three settings as the controls show them, written into the record.
    CCATransientAnalysis::Settings StoreSettings();
    double DisplayRate() const;

    CCATransientAnalysis m_analysis;
    CCAAverage m_average;
    std::vector<CRealPoint> m_unused_series;
};
