// The set-up of a periodic channel (and of the heart-rate-variability channels): cycles are found
// on a timing channel by an upper and a lower threshold, set as a threshold level and a tolerance
// band around it, in the channel's units or in percent of its display scale, and shown as two
// draggable lines over a preview of the channel. It also sets the averaging interval of the count
// and the band of valid rates outside which cycles are taken as artifacts.
//
// Filled either from a record with the units and scale to show it against (and optionally the
// preview samples), or from computed channel `index` of acquisition settings with the document
// whose display channel of the timing channel gives units, scale and preview; then the timing
// channel can be chosen too. The dialog works on its own copy of the record: only
// GetCompChSettingsFromDialog, after OK, writes a record.
#pragma once

#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include "model/CCompChannelSettings.h"
#include "model/CSourceChannelList.h"
#include "setup/CThresholdBand.h"

class CAcquisitionSettings;
class CFloatSpin;
class CGenGraph;
class CPtlDocument;
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxSizer;
class wxStaticText;

class CPeriodicSetupDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CPeriodicSetupDlg);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 10000;
    static constexpr int ID_CHANNEL = 10001;
    static constexpr int ID_PERCENT = 10002;
    static constexpr int ID_ABSOLUTE = 10003;
    static constexpr int ID_TOLERANCE_UNITS = 10004;
    static constexpr int ID_TOLERANCE = 10005;
    static constexpr int ID_THRESHOLD_UNITS = 10006;
    static constexpr int ID_THRESHOLD = 10007;
    static constexpr int ID_AVERAGE = 10008;
    static constexpr int ID_ARTIFACT = 10009;
    static constexpr int ID_RATE_LOW = 10010;
    static constexpr int ID_RATE_TEXT = 10011;
    static constexpr int ID_RATE_HIGH = 10012;
    static constexpr int ID_GRAPH = 10013;
    // The note shown when percentage thresholds are chosen with no data in view.
    static constexpr int ID_FIRST_DATA_NOTE = 10014;
    static constexpr int COUNT_SUB_FUNCTION = 11;

    CPeriodicSetupDlg();
    CPeriodicSetupDlg(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Periodic Setup"),
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300), long style = 0);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Periodic Setup"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300), long style = 0);

    // From a record shown against `units` and the scale `maximum`..`minimum`, with `count` preview
    // samples (fractions 0..1 of the scale, not owned) or none; no timing channel choice.
    void SetDialogParameters(CCompChannelSettings* record, const wxString& units, float maximum, float minimum,
                             float* samples, int count);
    // From computed channel `index` of `settings`, its timing channel shown from `document`.
    void SetDialogParameters(CAcquisitionSettings* settings, CPtlDocument* document, int index);
    // Reloads units, scale, thresholds and preview from the timing channel and the record.
    void SettingsChanged();
    // After OK: thresholds, extra parameters and (when the channel could be chosen) the timing
    // channel into `record`.
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);

    bool InPercentMode() const;
    static bool ShowToolTips() { return true; }
    static wxBitmap GetBitmapResource(const wxString& name);

private:
    void CreateControls();
    void LoadExtra();
    // Shows the band's level and width in the spins with the ranges and steps of its mode.
    // `threshold_range` and `tolerance_range` are the percentage ranges (low, high).
    void ShowBand(double threshold_low, double threshold_high, double tolerance_low, double tolerance_high);
    void ShowUnits();
    void ReadSpins();
    void PlaceLines();
    void FitAll();
    void OnPercentSelected(wxCommandEvent& event);
    void OnAbsoluteSelected(wxCommandEvent& event);
    void OnChannelChanged(wxCommandEvent& event);
    void OnCursorsChange(wxCommandEvent& event);
    void OnSpinUpdated(wxSpinDoubleEvent& event);

    wxStaticText* m_channel_label = nullptr;
    wxComboBox* m_channel = nullptr;
    wxRadioButton* m_percent_button = nullptr;
    wxRadioButton* m_absolute_button = nullptr;
    CFloatSpin* m_threshold = nullptr;
    CFloatSpin* m_tolerance = nullptr;
    wxStaticText* m_threshold_units = nullptr;
    wxStaticText* m_tolerance_units = nullptr;
    wxStaticText* m_first_data_note = nullptr;
    wxSizer* m_average_row = nullptr;
    CFloatSpin* m_average = nullptr;
    CGenGraph* m_graph = nullptr;
    wxCheckBox* m_artifact = nullptr;
    CFloatSpin* m_rate_low = nullptr;
    CFloatSpin* m_rate_high = nullptr;

    wxString m_units;
    CThresholdBand m_band;
    // The working copy of the record being edited.
    CCompChannelSettings m_record;
    CSourceChannelList m_channels;
    int m_timing_channel = -1;
    CAcquisitionSettings* m_settings = nullptr;
    CPtlDocument* m_document = nullptr;
    int m_index = -1;
    bool m_record_mode = true;
    // Nothing recorded and no recording running: the chart shows no data the percentages could
    // be taken from.
    bool m_no_data_in_view = false;
    // The data in view does not change (a flat trace, all at m_flat_value): no percentage of it
    // is a threshold that anything crosses.
    bool m_flat_in_view = false;
    double m_flat_value = 0.0;
};
