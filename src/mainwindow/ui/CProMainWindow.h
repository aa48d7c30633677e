// Stand-in of the recording window: the least the main frame needs (a Mark button 12218, the
// preset-mark combo box 12219, panel visibility states and the operations the frame calls, each
// counted). The recording-window issue replaces this file.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "mainwindow/ui/StandInCalls.h"
#include "windows/ui/IChartWindow.h"

class wxButton;
class wxComboBox;

class CProMainWindow : public wxPanel, public IChartWindow, public CStandInCalls
{
public:
    CProMainWindow(wxWindow* parent, wxWindowID id = 11104, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0);

    wxButton* GetMarkButton() const { return m_mark_button; }
    wxComboBox* GetPresetMarkCombo() const { return m_preset_combo; }

    void ActivateWindow() override { Count("ActivateWindow"); }
    void OnViewChanged() override { Count("OnViewChanged"); }
    void UpdateGraph() override { Count("UpdateGraph"); }
    void OnResetChSize() override { Count("OnResetChSize"); }
    void OnMoveCursor(int step, wxWindow*) override { Count("OnMoveCursor"); m_last_step = step; }
    void MoveMarkCursor(bool left) { Count(left ? "MoveMarkCursor(left)" : "MoveMarkCursor(right)"); }
    void OnKeyReturn(wxCommandEvent& event) { Count("OnKeyReturn"); event.Skip(); }
    void SetNumCursors(int count, bool) { Count(count == 1 ? "SetNumCursors(1)" : "SetNumCursors(2)"); }
    void OnVoltmeterPanel(int show) { Count("OnVoltmeterPanel"); m_voltmeter = show < 0 ? !m_voltmeter : show != 0; }
    void OnOnlineXYPanel(int show) { Count("OnOnlineXYPanel"); m_online_xy = show < 0 ? !m_online_xy : show != 0; }
    bool IsVoltmeterPanelVisible() const { return m_voltmeter; }
    bool IsOnlineXYPanelVisible() const { return m_online_xy; }
    void OnShowStimulatorPanel(bool show) { Count("OnShowStimulatorPanel"); m_stim = show; }
    bool IsStimPanelVisible() const { return m_stim; }
    void OnShowPVLoopPanel(bool show, bool) { Count("OnShowPVLoopPanel"); m_pv = show; }
    void OnShowBPPanel(bool show, bool) { Count("OnShowBPPanel"); m_bp = show; }
    void OnShowMetabolicPanel(bool show, bool) { Count("OnShowMetabolicPanel"); m_mb = show; }
    void OnShowMetabolicMCPanel(bool show, bool) { Count("OnShowMetabolicMCPanel"); m_mc = show; }
    void OnShowOSBPanel(bool show, bool) { Count("OnShowOSBPanel"); m_osb = show; }
    bool IsPVLoopPanelVisible() const { return m_pv; }
    bool IsBPPanelVisible() const { return m_bp; }
    bool IsMetabolicPanelVisible() const { return m_mb; }
    bool IsMetabolicMCPanelVisible() const { return m_mc; }
    bool IsOSBPanelVisible() const { return m_osb; }
    void OnRecordingStarted(bool recording) { Count(recording ? "OnRecordingStarted(true)" : "OnRecordingStarted(false)"); }
    void OnRecordingStopped(bool thread) { Count(thread ? "OnRecordingStopped(true)" : "OnRecordingStopped(false)"); }
    void SetPreviewSaveDataMode(bool save) { Count(save ? "SetPreviewSaveDataMode(true)" : "SetPreviewSaveDataMode(false)"); }
    void OnStimChangedBySeq() { Count("OnStimChangedBySeq"); }
    void OnAcqSettingsChanged() override { Count("OnAcqSettingsChanged"); }
    void UpdatePresetMarkDropdown() { Count("UpdatePresetMarkDropdown"); }
    void Reset() { Count("Reset"); }
    void OnFileChanged() override { Count("OnFileChanged"); }
    // A picture of the client area (the stand-in draws its background and name).
    wxBitmap GetScreenBitmap() override;
    wxWindow* GetChartWindow() override { return this; }
    void OnAcquiredSweep() { Count("OnAcquiredSweep"); }
    bool AddMark(wxString& text) { Count("AddMark"); m_last_mark_text = text; return true; }
    void ResetMarkLocation(wxCommandEvent&) { Count("ResetMarkLocation"); }
    void OnDataAcquired() { Count("OnDataAcquired"); }
    long SaveVoltmeterPanelSize() { Count("SaveVoltmeterPanelSize"); return 300; }

    int m_last_step = 0;
    wxString m_last_mark_text;

private:
    wxButton* m_mark_button = nullptr;
    wxComboBox* m_preset_combo = nullptr;
    bool m_voltmeter = false;
    bool m_online_xy = false;
    bool m_stim = false;
    bool m_pv = false;
    bool m_bp = false;
    bool m_mb = false;
    bool m_mc = false;
    bool m_osb = false;
};
