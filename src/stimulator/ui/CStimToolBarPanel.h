// The stimulator toolbar of the recording panel: one row showing the protocol of one stimulator
// output at a time over a copy of the stimulator settings of its own. The user picks the output
// and the protocol and edits the protocol's main values; the "Apply" button (it reads "Fire"
// while recording) and its drop-down menu send the apply and stop commands to the parent, which
// takes the edited copy back through UpdateDACSettings and hands it to the document. The toolbar
// itself never reaches the document or the devices.
#pragma once

#include <functional>
#include <vector>

#include <wx/panel.h>

#include "model/CDacChannelSettings.h"
#include "stimulator/CStimLayout.h"

class CFloatSpin;
class mmMultiButton;
class wxComboBox;
class wxMenu;
class wxSpinCtrl;
class wxStaticText;

class CStimToolBarPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CStimToolBarPanel);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_TOOLBAR = 12238,
        // The commands the parent carries out.
        ID_APPLY = 16492,
        ID_STOP = 16493,
        ID_APPLY_ALL = 16494,
        ID_STOP_ALL = 16495,
        ID_APPLY_NOW = 16496,
        ID_APPLY_ALL_NOW = 16497,
        // The toolbar's own controls.
        ID_STIM_CHOICE = 16470,
        ID_PROTOCOL_CHOICE = 16471,
        ID_AMPLITUDE = 16472,
        ID_SECOND_AMPLITUDE = 16473,
        ID_RISE_TIME = 16474,
        ID_COUNT = 16475,
        ID_WIDTH = 16476,
        ID_FREQUENCY = 16477,
        ID_REPEAT = 16478,
        ID_INTER = 16479,
        ID_S2 = 16480,
        ID_S3 = 16481,
        ID_HOLDING = 16482,
    };

    CStimToolBarPanel() { Init(); }
    CStimToolBarPanel(wxWindow* parent, wxWindowID id = ID_TOOLBAR, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = ID_TOOLBAR, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    // Takes a copy of the settings and shows stimulator 1; true when some protocol is not Off.
    bool SetDacSettings(std::vector<CDacChannelSettings> settings);
    // Shows the stimulator chosen in the stimulator choice; false when it names no record.
    bool LoadFromAcqSettings();
    // Writes the controls into the shown record and returns the whole copy.
    std::vector<CDacChannelSettings>& UpdateDACSettings();
    // "Fire" while recording, "Apply" otherwise.
    void ChangeRecordingMode(bool recording);

    // Lays out the protocol chosen in the protocol choice for `record` (none: labels only).
    void StimProtocolChanged(CDacChannelSettings* record);
    // The time-resolution factor of the record's code.
    static float GetScale(const CDacChannelSettings* record) { return record ? record->GetTimeFactor() : 1.0f; }

    // The apply menu of the shown stimulator; null when no stimulator is shown.
    wxMenu* BuildApplyMenu() const;
    // Pop-up menus go through this hook when one is set (tests record them there); otherwise
    // the menu pops up at the pointer.
    using PopupHook = std::function<void(wxWindow& owner, wxMenu& menu)>;
    static void SetPopupHook(PopupHook hook);

    bool ShowToolTips() const { return true; }

    mmMultiButton* GetApplyButton() const { return m_apply_button; }
    wxComboBox* GetStimChoice() const { return m_stim_choice; }
    wxComboBox* GetProtocolChoice() const { return m_protocol_choice; }
    // The control and the label of a group (rows the toolbar lacks give null).
    wxWindow* GetControl(stimlayout::Row row) const { return m_controls[row]; }
    wxStaticText* GetLabel(stimlayout::Row row) const { return m_labels[row]; }

    // Index of the stimulator shown.
    int m_stim_index = 0;

private:
    void Init();
    void CreateControls();
    CDacChannelSettings* ShownRecord();
    int SelectedProtocol() const;
    double SpinValue(stimlayout::Row row) const;
    void ApplyLayout(const stimlayout::CLayout& layout);

    void OnStimulatorChanged(wxCommandEvent& event);
    void OnProtocolChanged(wxCommandEvent& event);
    void OnApplyButtonClick(wxCommandEvent& event);
    void OnStimApplyMenu(wxCommandEvent& event);
    void OnSpinUpdated(wxCommandEvent&) {}

    std::vector<CDacChannelSettings> m_stim_settings;
    mmMultiButton* m_apply_button;
    wxComboBox* m_stim_choice;
    wxComboBox* m_protocol_choice;
    wxWindow* m_controls[stimlayout::ROW_TOTAL];
    wxStaticText* m_labels[stimlayout::ROW_TOTAL];
};
