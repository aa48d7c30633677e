// The main frame's window switching, panel toggles, display-time and cursor commands, arrow keys,
// idle status copy and the data side's notifications.
#include "mainwindow/ui/CMainFrame.h"

#include <algorithm>

#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "app/ui/CJournalPanel.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CFFTWindow.h"
#include "windows/ui/CScopeWindow.h"
#include "windows/ui/CXYWindow.h"

using namespace mainframe;

void CMainFrame::ShowWindowKind(ActiveWindowKind kind)
{
    m_current_window = kind;
    m_main_window->Show(kind == WINDOW_MAIN);
    m_analysis_window->Show(kind == WINDOW_ANALYSIS);
    m_scope_window->Show(kind == WINDOW_SCOPE);
    m_xy_window->Show(kind == WINDOW_XY);
    m_fft_window->Show(kind == WINDOW_FFT);
}

void CMainFrame::OnMainWindowClick(wxCommandEvent&)
{
    if (IsRecording())
        GetMenuBar()->EnableTop(MENU_ADVANCED, false);
    ShowWindowKind(WINDOW_MAIN);
    UpdateToolBar();
    m_windows_sizer->Layout();
    m_main_window->ActivateWindow();
}

void CMainFrame::OnAnalysisClick(wxCommandEvent&)
{
    wxBusyCursor busy;
    if (!m_doc)
        return;
    if (m_doc->GetDataModule().OnPauseDisplay() == 0) {
        UpdateScriptingMenu();
        GetMenuBar()->EnableTop(MENU_ADVANCED, true);
        m_analysis_window->SetDualCursors();
    }
    if (m_doc->GetTotalTimeInFile() <= 0)
        return;
    if (AnalysisWindowForMode(m_doc->m_acquisition_mode) == WINDOW_ANALYSIS) {
        ShowWindowKind(WINDOW_ANALYSIS);
        m_analysis_window->ActivateWindow();
    } else {
        ShowWindowKind(WINDOW_SCOPE);
        m_scope_window->ActivateWindow();
    }
    UpdateToolBar();
    m_windows_sizer->Layout();
}

void CMainFrame::OnXyWindowClick(wxCommandEvent&)
{
    if (!m_doc)
        return;
    m_doc->GetDataModule().OnPauseDisplay();
    if (m_doc->GetTotalTimeInFile() <= 0)
        return;
    ShowWindowKind(WINDOW_XY);
    m_xy_window->ActivateWindow();
    UpdateToolBar();
    m_windows_sizer->Layout();
}

void CMainFrame::OnFftWindowClick(wxCommandEvent&)
{
    if (!m_doc)
        return;
    m_doc->GetDataModule().OnPauseDisplay();
    if (m_doc->GetTotalTimeInFile() <= 0)
        return;
    ShowWindowKind(WINDOW_FFT);
    m_fft_window->ActivateWindow();
    UpdateToolBar();
    m_windows_sizer->Layout();
}

void CMainFrame::OnScopeWindowClick(wxCommandEvent&)
{
    if (!m_doc || m_doc->GetTotalTimeInFile() <= 0)
        return;
    ShowWindowKind(WINDOW_SCOPE);
    m_scope_window->OnViewChanged();
    UpdateToolBar();
    m_windows_sizer->Layout();
}

void CMainFrame::OnJournalClick(wxCommandEvent&)
{
    if (!m_splitter->IsSplit()) {
        m_splitter->SplitVertically(m_windows_panel, m_journal_panel, m_journal_sash_position);
    } else {
        m_journal_sash_position = KeptJournalSashPosition(m_splitter->GetSashPosition());
        m_splitter->Unsplit(m_journal_panel);
    }
}

void CMainFrame::OnVoltmeterPanel(wxCommandEvent&)
{
    if (m_main_window->IsShown())
        m_main_window->OnVoltmeterPanel(-1);
    GetMenuBar()->Check(11038, m_main_window->IsVoltmeterPanelVisible());
}

void CMainFrame::OnOnlineXYPanel(wxCommandEvent&)
{
    if (m_main_window->IsShown())
        m_main_window->OnOnlineXYPanel(-1);
    GetMenuBar()->Check(11039, m_main_window->IsOnlineXYPanelVisible());
}

void CMainFrame::OnStimPreferences(wxCommandEvent&)
{
    const bool no_stimulator = !m_doc || m_doc->GetDataModule().GetNumStim() < 1;
    m_main_window->OnShowStimulatorPanel(!(m_main_window->IsStimPanelVisible() || no_stimulator));
}

void CMainFrame::OnPVLoopPanel(wxCommandEvent&)
{
    m_main_window->OnShowPVLoopPanel(!m_main_window->IsPVLoopPanelVisible(), true);
}

void CMainFrame::OnBPPanel(wxCommandEvent&)
{
    m_main_window->OnShowBPPanel(!m_main_window->IsBPPanelVisible(), true);
}

void CMainFrame::OnMetabolicPanel(wxCommandEvent&)
{
    m_main_window->OnShowMetabolicPanel(!m_main_window->IsMetabolicPanelVisible(), true);
}

void CMainFrame::OnMetabolicMCPanel(wxCommandEvent&)
{
    m_main_window->OnShowMetabolicMCPanel(!m_main_window->IsMetabolicMCPanelVisible(), true);
}

void CMainFrame::OnOSBPanel(wxCommandEvent&)
{
    m_main_window->OnShowOSBPanel(!m_main_window->IsOSBPanelVisible(), true);
}

void CMainFrame::OnDisplayHalf(wxCommandEvent&)
{
    if (m_doc)
        m_doc->OnDisplayHalf(IsOnlineDisplay(m_current_window, IsRecording()));
    UpdateGraph();
}

void CMainFrame::OnDisplayZoom(wxCommandEvent&)
{
    if (m_doc)
        m_doc->OnDisplayZoom(IsOnlineDisplay(m_current_window, IsRecording()));
    UpdateGraph();
}

void CMainFrame::OnDisplayZoomUndo(wxCommandEvent&)
{
    if (m_doc)
        m_doc->OnDisplayUndo(IsOnlineDisplay(m_current_window, IsRecording()));
    UpdateGraph();
}

void CMainFrame::OnDisplayDouble(wxCommandEvent&)
{
    if (m_doc) {
        if (m_current_window == WINDOW_SCOPE)
            m_doc->OnScopeDisplayDouble();
        else
            m_doc->OnDisplayDouble();
    }
    UpdateGraph();
}

void CMainFrame::OnSetTwoCursors(wxCommandEvent&)
{
    if (m_current_window == WINDOW_MAIN)
        m_main_window->SetNumCursors(2, true);
    else if (m_current_window == WINDOW_ANALYSIS)
        m_analysis_window->SetDualCursors();
    UpdateGraph();
}

void CMainFrame::OnSetOneCursor(wxCommandEvent&)
{
    if (m_current_window != WINDOW_MAIN)
        return;
    m_main_window->SetNumCursors(1, true);
    UpdateGraph();
}

void CMainFrame::OnLockCursors(wxCommandEvent&)
{
    if (m_doc)
        m_doc->GetDataModule().OnLockCursors();
}

void CMainFrame::OnLockCursorsUpdate(wxUpdateUIEvent& event)
{
    event.Check(m_doc && m_doc->GetDataModule().GetCursorSeparationLock());
}

void CMainFrame::OnResetChSize(wxCommandEvent&)
{
    switch (m_current_window) {
    case WINDOW_MAIN: m_main_window->OnResetChSize(); break;
    case WINDOW_ANALYSIS: m_analysis_window->OnResetChSize(); break;
    case WINDOW_SCOPE: m_scope_window->OnResetChSize(); break;
    case WINDOW_XY: m_xy_window->OnResetChSize(); break;
    case WINDOW_FFT: m_fft_window->OnResetChSize(); break;
    default: break;
    }
}

void CMainFrame::OnArrowKey(bool left)
{
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus)
        return;
    const bool shift = wxGetKeyState(WXK_SHIFT);
    const bool control = wxGetKeyState(WXK_CONTROL);
    if (focus->GetId() == 11111) {
        m_journal_panel->KeyboardNavigate(JournalArrowKeyCode(left), JournalNavigateFlags(shift, control));
        return;
    }
    if (focus->GetId() == 12219)
        m_main_window->MoveMarkCursor(left);
    const int step = ArrowKeyStep(left, shift, control);
    switch (m_current_window) {
    case WINDOW_MAIN: m_main_window->OnMoveCursor(step, focus); break;
    case WINDOW_ANALYSIS: m_analysis_window->OnMoveCursor(step, focus); break;
    case WINDOW_SCOPE: m_scope_window->OnMoveCursor(step, focus); break;
    case WINDOW_XY: m_xy_window->OnMoveCursor(step, focus); break;
    case WINDOW_FFT: m_fft_window->OnMoveCursor(step, focus); break;
    default: break;
    }
}

void CMainFrame::OnKeyLeft(wxCommandEvent&)
{
    OnArrowKey(true);
}

void CMainFrame::OnKeyRight(wxCommandEvent&)
{
    OnArrowKey(false);
}

void CMainFrame::OnKeyReturn(wxCommandEvent& event)
{
    wxWindow* focus = wxWindow::FindFocus();
    if (focus && focus->GetId() == 11111)
        m_journal_panel->NewLine();
    else if (!focus || focus->GetId() == 12219 || m_current_window == WINDOW_MAIN)
        m_main_window->OnKeyReturn(event);
    event.Skip();
}

void CMainFrame::OnIdle(wxIdleEvent& event)
{
    if (m_status_info) {
        wxString text;
        int value = 0;
        if (m_status_info->TakeChanged(text, value)) {
            SetStatusText(text, 0);
            if (m_gauge)
                m_gauge->SetValue(std::clamp(value, 0, m_gauge->GetRange()));
        }
    }
    event.Skip();
}

void CMainFrame::OnRecordingStarted(bool recording)
{
    m_main_window->OnRecordingStarted(recording);
    wxMenuBar* bar = GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        bar->EnableTop(i, false);
    bar->EnableTop(MENU_VIEW, true);
    for (int id : ButtonsDisabledWhileRecording()) {
        if (wxWindow* button = FindWindow(id))
            button->Enable(false);
    }
}

void CMainFrame::OnRecordingStopped(bool thread_stopped)
{
    m_main_window->OnRecordingStopped(thread_stopped);
    if (m_sequence_button) {
        m_sequence_button->SetBackgroundColour(m_seq_button_colour);
        m_sequence_button->Refresh();
    }
    m_seq_highlighted = false;
    wxMenuBar* bar = GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        bar->EnableTop(i, true);
    for (int id : ButtonsDisabledWhileRecording()) {
        if (wxWindow* button = FindWindow(id))
            button->Enable(true);
    }
    UpdateScriptingMenu();
    EnableMenuItems();
}

void CMainFrame::SetPreviewSaveDataMode(bool save)
{
    m_main_window->SetPreviewSaveDataMode(save);
}

void CMainFrame::OnDataChanged()
{
    UpdateGraph();
}

void CMainFrame::OnAcqSettingsChanged()
{
    m_main_window->OnAcqSettingsChanged();
    if (m_current_window == WINDOW_ANALYSIS)
        m_analysis_window->OnViewChanged();
    else if (m_current_window == WINDOW_SCOPE)
        m_scope_window->OnViewChanged();
}

void CMainFrame::OnAcquiredSweep()
{
    m_main_window->OnAcquiredSweep();
}

void CMainFrame::OnStimChangedBySeq()
{
    m_main_window->OnStimChangedBySeq();
}

void CMainFrame::UpdateGraph()
{
    switch (m_current_window) {
    case WINDOW_MAIN: m_main_window->UpdateGraph(); break;
    case WINDOW_ANALYSIS: m_analysis_window->UpdateGraph(); break;
    case WINDOW_SCOPE: m_scope_window->UpdateGraph(); break;
    case WINDOW_XY: m_xy_window->UpdateGraph(); break;
    case WINDOW_FFT: m_fft_window->UpdateGraph(); break;
    default: break;
    }
}

void CMainFrame::ViewChanged()
{
    if (m_view_button && m_doc && m_doc->GetCurrentView())
        SetViewButtonLabel(m_doc->GetCurrentView()->m_name);
    if (m_current_window == WINDOW_MAIN)
        m_main_window->OnViewChanged();
    else if (m_current_window == WINDOW_ANALYSIS)
        m_analysis_window->OnViewChanged();
    else if (m_current_window == WINDOW_SCOPE)
        m_scope_window->OnViewChanged();
    UpdateGraph();
}
