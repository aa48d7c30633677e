// The set-up dialogs of the online calculations: PV loop and blood pressure (one dialog, slot 1
// or 2), metabolic (slot 3 or 4) and OSB (slot 5). Each fills its controls from the document's
// record of its slot and, after OK, writes them back (and, when opened for a computed channel,
// into that channel's settings). The values themselves are worked out in OnlineSetupValues.
#pragma once

#include <deque>

#include <functional>

#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include "common/ui/CFloatSpin.h"
#include "windows/OnlineSetupValues.h"

class CCompChannelSettings;
class CGenGraph;
class CPtlDocument;
class CTvxOnlineCalcData;
class wxComboBox;
class wxListBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxBoxSizer;
class wxFlexGridSizer;

// The floating-point spin control of these dialogs: it shows and reads back the value as typed
// (0.04 stays 0.04).
using COnlineSpinDouble = CFloatSpin;

// Shared parts: the result list, the channel boxes, the export row and the threshold graph.
class COnlineSetupDialogBase : public wxDialog
{
public:
    bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    const onlinesetup::COnlineSetupValues& Values() const { return m_values; }
    CGenGraph* Graph() const { return m_graph; }

protected:
    bool CreateDialog(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                      long style);
    // Puts the values' result list and channel boxes into the controls.
    void ShowListAndBoxes();
    // Reads the list and channel boxes back into the values.
    void ReadListAndBoxes();
    // Builders of the rows the dialogs share. A channel row: `label` and the read-only channel
    // box `id` in `grid`, as box `b` of the values, both aligned by `align`; returns the label.
    wxStaticText* AddChannelRow(wxFlexGridSizer* grid, int b, const wxString& label, int id, int align);
    // The export row: choice, path field, "Browse".
    void AddExportRow(wxBoxSizer* sizer, int choice_id, int text_id, int button_id);
    void OnExportChoice(wxCommandEvent& event);
    void OnExportBrowse(wxCommandEvent& event);
    // Threshold graph: loads the display channel of the selected entry of box 0.
    void LoadThresholdChannel();
    onlinesetup::CYRange Range() const { return onlinesetup::CYRange{m_y_min, m_y_max}; }
    void ShowThresholds();
    void ReadThresholds();
    // The document's units settings of a channel id.
    onlinesetup::UnitsLookup Units() const;
    // Runs `store` (which writes the live record) under the data module's lock, so that a running
    // calculator sees the change between two batches, never half of it.
    void StoreUnderLock(const std::function<void()>& store);

    int m_slot = 1;
    CPtlDocument* m_document = nullptr;
    onlinesetup::COnlineSetupValues m_values;
    wxString m_default_export_name;

    wxListBox* m_list = nullptr;
    wxComboBox* m_boxes[3] = {nullptr, nullptr, nullptr};
    wxComboBox* m_export_choice = nullptr;
    wxTextCtrl* m_export_text = nullptr;
    wxRadioButton* m_percentage = nullptr;
    wxRadioButton* m_absolute = nullptr;
    CGenGraph* m_graph = nullptr;
    std::deque<float> m_trace = std::deque<float>(10, 0.0f);
    int m_num_points = 10;
    float m_y_max = 0.0f;
    float m_y_min = 0.0f;
};

class COnlinePVLoopSetupDlg : public COnlineSetupDialogBase
{
public:
    COnlinePVLoopSetupDlg() = default;
    COnlinePVLoopSetupDlg(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style);
    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void SetupDialogParameters(CPtlDocument* document, int slot);
    void GetDataFromDialog(CTvxOnlineCalcData* record, CCompChannelSettings* settings);

private:
    void CreateControls();

    wxStaticText* m_volume_label = nullptr;
    wxSpinCtrl* m_average = nullptr;
};

class ConlineMBsetupdlg : public COnlineSetupDialogBase
{
public:
    ConlineMBsetupdlg() = default;
    ConlineMBsetupdlg(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                      long style);
    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void SetupDialogParameters(CPtlDocument* document, int slot);
    void GetDataFromDialog(CTvxOnlineCalcData* record, CCompChannelSettings* settings);

private:
    void CreateControls();
    void OnOK(wxCommandEvent& event);

    wxSpinCtrl* m_average = nullptr;
    wxSpinCtrl* m_weight = nullptr;
    COnlineSpinDouble* m_o2 = nullptr;
    COnlineSpinDouble* m_co2 = nullptr;
    wxStaticText* m_average_unit = nullptr;
    wxStaticText* m_instruction = nullptr;
};

class COnlineOSBSetupDlg : public COnlineSetupDialogBase
{
public:
    COnlineOSBSetupDlg() = default;
    COnlineOSBSetupDlg(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                       long style);
    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void SetupDialogParameters(CPtlDocument* document, int slot);
    void GetDataFromDialog(CTvxOnlineCalcData* record);

private:
    void CreateControls();

    wxSpinCtrl* m_average = nullptr;
    wxSpinCtrl* m_threshold = nullptr;
    wxSpinCtrl* m_tolerance = nullptr;
};
