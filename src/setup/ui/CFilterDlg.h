// The set-up of an FIR filter channel: its two cut-off frequencies, its order (taps) and window,
// with a preview of the filter's frequency response. The graph's two cursors stand on the
// cut-offs and move them when dragged: cursor 1 is the low cut-off and cursor 2 the high one, so
// a low cut-off above the high one makes a band-stop.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include "setup/ui/FrequencyGraph.h"

#include "model/CCompChannelSettings.h"

class CFloatSpin;
class CGenGraph;
class wxComboBox;
class wxStaticText;

class CFilterDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CFilterDlg);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 16458;
    static constexpr int ID_WINDOW = 16459;
    static constexpr int ID_LOW = 16455;
    static constexpr int ID_ORDER = 16460;
    static constexpr int ID_HIGH = 16457;
    static constexpr int ID_GRAPH = CFrequencyGraph::ID_GRAPH;
    static constexpr int ID_AXIS_LOW = CFrequencyGraph::ID_AXIS_LOW;
    static constexpr int ID_AXIS_MIDDLE = CFrequencyGraph::ID_AXIS_MIDDLE;
    static constexpr int ID_AXIS_HIGH = CFrequencyGraph::ID_AXIS_HIGH;
    static constexpr int WINDOWS = 6;

    CFilterDlg();
    CFilterDlg(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Filter Setup Dialog"),
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
               long style = wxDEFAULT_DIALOG_STYLE);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Filter Setup Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxDEFAULT_DIALOG_STYLE);

    // Loads the cut-offs, order and window from the record and draws the preview. The record is
    // only read.
    void SetDialogParameters(CCompChannelSettings* record);
    // After OK: cut-offs, order and window into the record. A window list without a selection
    // keeps the stored window.
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);
    // Recomputes and redraws the preview.
    void UpdateGraph();

    const std::vector<float>& GetResponse() const { return m_response; }
    double GetLowCutoff() const { return m_low_cutoff; }
    double GetHighCutoff() const { return m_high_cutoff; }
    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    // The working copy with the dialog's current values.
    void FillSettings();
    void OnWindowSelected(wxCommandEvent& event);
    void OnCutoffSpin(wxSpinDoubleEvent& event);
    void OnOrderSpin(wxSpinDoubleEvent& event);
    void OnCursorsChange(wxCommandEvent& event);

    wxComboBox* m_window = nullptr;
    CFloatSpin* m_low_spin = nullptr;
    CFloatSpin* m_order_spin = nullptr;
    CFloatSpin* m_high_spin = nullptr;
    CGenGraph* m_graph = nullptr;
    CFrequencyGraph m_frequency;
    double m_low_cutoff = 0.0;
    double m_high_cutoff = 0.0;
    // The cut-offs as loaded, and whether the user has set each since: a loaded cut-off that is no
    // number is previewed as 0 but written back as it was until it is set.
    double m_stored_low = 0.0;
    double m_stored_high = 0.0;
    bool m_low_set = false;
    bool m_high_set = false;
    double m_nyquist = 0.0;
    std::vector<float> m_response;
    CCompChannelSettings m_settings;
};
