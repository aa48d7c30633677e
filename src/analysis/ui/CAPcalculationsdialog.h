// The offline action-potential module: one recorded channel of cardiac action potentials, its
// cycles between the two cursors of the raw-data strip (Selection) or over every block holding the
// channel (Block, File), sixteen values per cycle with the summary rows, and the overlay of the
// averaged (green) and the selected cycle (red) with markers at the ED location, the derivative
// extremes and the recovery points.
//
// Settings record (analysis type 7): channel list entry 0 the channel id; numbers 0 data to
// analyse (0 Selection, 1 Block, 2 File), 1 detection sensitivity (2 .. 100), 2 .. 4 the recovery
// levels in percent, 5 the kind of action potential (0 cardiac). Bit 127 of the shown columns is
// the time format (0 from the selection start, 1 time of day).
#pragma once

#include <array>

#include "analysis/CAPOverlay.h"
#include "analysis/ui/COverlayCalculationsDialog.h"

class CDisplayChannel;
class wxComboBox;
class wxCommandEvent;
class wxNotebook;
class wxSpinCtrl;
class wxTextCtrl;

class CAPcalculationsdialog : public COverlayCalculationsDialog
{
    wxDECLARE_DYNAMIC_CLASS(CAPcalculationsdialog);

public:
    enum
    {
        ID_NOTEBOOK = 10034,
        ID_CHANNELS_PAGE = 10035,
        ID_AP_CHANNEL = 10036,
        ID_AP_KIND = 10037,
        ID_SETTINGS_PAGE = 10038,
        ID_DATA_TO_ANALYZE = 10039,
        ID_RECOVERY_1 = 10040,
        ID_RECOVERY_2 = 10041,
        ID_RECOVERY_3 = 10042,
        ID_SENSITIVITY = 10045,
        ID_DISPLAY_PAGE = 10046,
        ID_SHOW_ON_GRAPH = 10047,
        ID_RESULTS_TEXT = 10048,
        ID_CALCULATE = 10049,
        ID_STATUS_LABEL = 10050,
    };

    CAPcalculationsdialog();
    CAPcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    int UpdateDialogWithData(CPtlDocument* doc);

    void CreateSetupPanelControls() override;
    void OnChChanged() override;
    void OnRawDataChanged() override;
    void UpdateGraph() override;
    void LoadParameterData() override;
    void SaveParameterData() override;
    CDisplayChannel* OverlayChannel() const override { return m_ap_channel; }

    // Cycles between the raw-data strip's cursors, on the loaded display data.
    void CalculateAPParametersForSelection();
    // Cycles of every block holding the channel, through the document.
    void CalculateAPParameters();
    void DrawAPGraph();

    void OnCalculateButtonClick(wxCommandEvent& event);
    void OnAPChComboboxSelected(wxCommandEvent& event);
    void OnAPSelectionComboboxSelected(wxCommandEvent& event);
    void OnDisplayChecklistboxToggled(wxCommandEvent& event);

    // ---- Controls
    wxNotebook* m_notebook;
    wxComboBox* m_channel_combo;
    wxComboBox* m_kind_combo;
    wxComboBox* m_selection_combo;
    wxSpinCtrl* m_recovery[3];
    wxSpinCtrl* m_sensitivity;
    wxCheckListBox* m_show_on_graph;
    wxStaticText* m_status_label;

    // ---- State
    CDisplayChannel* m_ap_channel;
    CAPSignal m_ap_signal;
    CAPOverlay m_overlay;
};
