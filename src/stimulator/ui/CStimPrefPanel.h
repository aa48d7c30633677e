// The "Stimulator" page of the preferences: edits, in place, the stimulator records of a set of
// acquisition settings. The user picks a stimulator and a protocol, enters the protocol's values
// in a grid of labelled spin controls (or, for the custom protocols, in a table), sets the
// toolbar's step sizes and sees a preview of the waveform, rebuilt once per idle period however
// many changes asked for it.
//
// The layouts and the arithmetic live in the window-free stimlayout functions and
// CStimPreviewBuilder; this page moves values between them and its controls.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include <wx/colour.h>
#include <wx/panel.h>

#include "graphs/CRealPoint.h"
#include "model/CAcquisitionSettings.h"
#include "stimulator/CStimLayout.h"

class CFloatSpin;
class CGenGraph;
class CSheet;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxGridEvent;
class wxMenu;
class wxStaticText;

class CStimPrefPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CStimPrefPanel);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_PAGE = 16300,
        ID_STIM_CHOICE,
        ID_IMPORT,
        ID_PROTOCOL,
        ID_BIPOLAR,
        ID_START_WITH_RECORDING,
        ID_TIME_RESOLUTION,
        ID_STEP_FREQUENCY,
        ID_STEP_AMPLITUDE,
        ID_STEP_TIME,
        ID_STATUS,
        ID_PREVIEW,
        ID_WIDTH_UNIT,
        ID_OFF_UNIT,
        ID_FREQ_MODE,
        ID_INTER_UNIT,
        ID_TABLE,
        ID_GRAPH,
        ID_TABLE_COPY,
        ID_TABLE_PASTE,
        ID_ROW_FIRST, // + row index, one per parameter row
    };

    CStimPrefPanel() { Init(); }
    CStimPrefPanel(wxWindow* parent, wxWindowID id = ID_PAGE, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = ID_PAGE, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    ~CStimPrefPanel() override;

    // The set-up to edit (not owned); shows its first stimulator.
    void SetAcquisitionSettings(CAcquisitionSettings* settings);
    // Writes every control into the selected record.
    void UpdateAcquisitionSettings();
    // Shows the preview graph; the page is now visible.
    void ActivateGraph();
    // Why the custom table (when the protocol has one) cannot be read: the message naming its
    // first cell that is no number, with its place in `row` and `column`; empty when it reads.
    wxString TableRefusal(int* row, int* column) const;
    // For OK: true when the table reads; otherwise puts the table's cursor on the refused cell,
    // shows the message and gives false.
    bool TableReadable();

    void LoadFromAcqSettings();
    void LoadDacSettingstoDialog();
    void StimulatorNumberChanged();
    void StimProtocolChanged();
    // Asks for a preview at the next idle time.
    void UpdateGraph();
    float GetScale() const;

    bool ShowToolTips() const { return true; }

    // The table's "Copy"/"Paste" menu, and the seam its pop-up goes through (tests record it).
    wxMenu* BuildTableMenu() const;
    using PopupHook = std::function<void(wxWindow& owner, wxMenu& menu)>;
    static void SetPopupHook(PopupHook hook);

    // For the tests and the preferences dialog.
    CDacChannelSettings* GetCurrentSettings() const { return m_cur_dac_settings; }
    wxComboBox* GetStimChoice() const { return m_stim_choice; }
    wxComboBox* GetProtocolChoice() const { return m_protocol_choice; }
    wxComboBox* GetTimeResolutionChoice() const { return m_time_res_choice; }
    wxComboBox* GetWidthUnitChoice() const { return m_width_unit; }
    wxComboBox* GetOffUnitChoice() const { return m_off_unit; }
    wxComboBox* GetFreqModeChoice() const { return m_freq_mode; }
    wxComboBox* GetInterUnitChoice() const { return m_inter_unit; }
    wxButton* GetImportButton() const { return m_import_button; }
    wxCheckBox* GetBipolarCheck() const { return m_bipolar; }
    wxCheckBox* GetStartCheck() const { return m_start_with_recording; }
    CFloatSpin* GetStepSpin(int i) const { return m_step_spins[i]; } // frequency, amplitude, time
    wxWindow* GetRowControl(stimlayout::Row row) const { return m_row_controls[row]; }
    wxWindow* GetRowLabel(stimlayout::Row row) const { return m_row_labels[row]; }
    wxWindow* GetRowUnit(stimlayout::Row row) const { return m_row_units[row]; }
    CSheet* GetTable() const { return m_table; }
    wxStaticText* GetStatus() const { return m_status; }
    wxStaticText* GetValueLabel(int i) const { return m_value_labels[i]; } // top, middle, bottom
    wxStaticText* GetStepsAmplitudeLabel() const { return m_steps_amp_label; }
    CGenGraph* GetGraph() const { return m_graph; }
    const std::deque<float>& GetPreviewSamples() const { return m_preview_samples; }
    const std::vector<CRealPoint>& GetPreviewPoints() const { return m_preview_points; }
    int GetPreviewBuilds() const { return m_preview_builds; }

private:
    void Init();
    void CreateControls();
    void ApplyLayout(const stimlayout::CLayout& layout);
    stimlayout::CPageUnits Units() const;
    int SelectedProtocol() const;
    int SelectedTimeCode() const;
    // The layout of the shown protocol for a copy of the record with time-resolution code `code`.
    stimlayout::CRowLayout LayoutRow(stimlayout::Row row, const stimlayout::CPageUnits& units);
    void RebuildTable(int rows, bool voltage_per_step);
    void LoadTable();
    void StoreTable();
    bool HasCustomTable() const;
    std::vector<std::pair<wxString, wxString>> TableCells() const;
    void SetSpin(stimlayout::Row row, double value);
    void SetStatus(const wxString& text);
    double SpinValue(stimlayout::Row row) const;
    // A time row's range set for its unit, and its shown value moved into that unit when the row
    // showed the other one (`shown_seconds` follows).
    void ConvertShown(stimlayout::Row row, bool to_seconds, const stimlayout::CRowLayout& layout,
                      bool& shown_seconds);

    void OnStimChanged(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnProtocolChanged(wxCommandEvent& event);
    void OnTimeResChanged(wxCommandEvent& event);
    void OnWidthUnitChanged(wxCommandEvent& event);
    void OnOffUnitChanged(wxCommandEvent& event);
    void OnFreqModeChanged(wxCommandEvent& event);
    void OnInterUnitChanged(wxCommandEvent& event);
    void OnUpdateGraph(wxCommandEvent& event);
    void OnTableRightClick(wxGridEvent& event);
    void OnTableCopy(wxCommandEvent& event);
    void OnTablePaste(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);

    CAcquisitionSettings* m_acq_settings;
    CDacChannelSettings* m_cur_dac_settings;
    int m_stim_index;
    unsigned m_features;
    bool m_update_graph;
    int m_preview_builds;
    std::deque<float> m_preview_samples;
    std::vector<CRealPoint> m_preview_points;
    std::vector<wxColour> m_preview_colours;
    std::vector<int> m_preview_widths;

    wxComboBox* m_stim_choice;
    wxButton* m_import_button;
    wxComboBox* m_protocol_choice;
    wxCheckBox* m_bipolar;
    wxCheckBox* m_start_with_recording;
    wxComboBox* m_time_res_choice;
    CFloatSpin* m_step_spins[3];
    wxStaticText* m_steps_amp_label;
    wxStaticText* m_status;
    wxComboBox* m_width_unit;
    wxComboBox* m_off_unit;
    wxComboBox* m_freq_mode;
    wxComboBox* m_inter_unit;
    wxWindow* m_row_labels[stimlayout::ROW_TOTAL];
    wxWindow* m_row_controls[stimlayout::ROW_TOTAL];
    wxWindow* m_row_units[stimlayout::ROW_TOTAL];
    CSheet* m_table;
    bool m_table_voltage_per_step;
    // The units the width, time-off and inter-train spins show their values in.
    bool m_width_in_seconds;
    bool m_off_in_seconds;
    bool m_inter_in_seconds;
    wxStaticText* m_value_labels[3];
    CGenGraph* m_graph;
};
