// The set-up of a power channel: the frequency band whose spectral power the channel follows and
// the frequency resolution its edges snap to. The graph shows the band as a block over 0 Hz to the
// Nyquist frequency; its two cursors stand on the edges and move them when dragged.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include "setup/ui/FrequencyGraph.h"

#include "setup/CPowerBand.h"

class CCompChannelSettings;
class CFloatSpin;
class CGenGraph;
class wxComboBox;
class wxStaticText;

class CPowerDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CPowerDlg);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 16453;
    static constexpr int ID_RESOLUTION = 16454;
    static constexpr int ID_LOW = 16455;
    static constexpr int ID_WINDOW_TEXT = 16456;
    static constexpr int ID_HIGH = 16457;
    static constexpr int ID_GRAPH = CFrequencyGraph::ID_GRAPH;
    static constexpr int ID_AXIS_LOW = CFrequencyGraph::ID_AXIS_LOW;
    static constexpr int ID_AXIS_MIDDLE = CFrequencyGraph::ID_AXIS_MIDDLE;
    static constexpr int ID_AXIS_HIGH = CFrequencyGraph::ID_AXIS_HIGH;

    CPowerDlg();
    CPowerDlg(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Power Setup Dialog"),
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
              long style = wxDEFAULT_DIALOG_STYLE);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Power Setup Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxDEFAULT_DIALOG_STYLE);

    // Loads the band and the resolution from the record and draws the band. The record is only
    // read.
    void SetDialogParameters(CCompChannelSettings* record);
    // After OK: the edges and the resolution into the record (the window length is left alone).
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);
    // Snaps the edges, refreshes the spins and the window text and redraws the band.
    void UpdateGraph();

    const CPowerBand& GetBand() const { return m_band_values; }
    const std::vector<float>& GetBandCurve() const { return m_band; }
    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    void OnResolutionSelected(wxCommandEvent& event);
    void OnEdgeSpin(wxSpinDoubleEvent& event);
    void OnCursorsChange(wxCommandEvent& event);

    wxComboBox* m_resolution = nullptr;
    CFloatSpin* m_low_spin = nullptr;
    CFloatSpin* m_high_spin = nullptr;
    wxStaticText* m_window_text = nullptr;
    CGenGraph* m_graph = nullptr;
    CFrequencyGraph m_frequency;
    CPowerBand m_band_values;
    std::vector<float> m_band;
};
