// The main frame's window switching, panel toggles, display-time and cursor commands, arrow keys,
// idle status copy and the data side's notifications.
#include "mainwindow/ui/CMainFrame.h"

#include <algorithm>

#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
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
#include "windows/ui/IChartWindow.h"

using namespace mainframe;

namespace {

// Whether a key is held, through the document's one key-state query.
bool IsKeyHeld(CPtlDocument* doc, int key_code)
{
    // Without a document the toolkit is asked directly; its function takes a wxKeyCode, hence the
    // cast.
    return doc ? doc->GetDocumentDialogs().IsKeyDown(key_code) : wxGetKeyState(static_cast<wxKeyCode>(key_code));
}

} // namespace

// Returns null for a kind outside 0 to NUM_CHART_WINDOWS - 1, so callers can pass a kind that has
// no chart window.
IChartWindow* CMainFrame::GetChartWindow(ActiveWindowKind kind) const
{
    return kind >= 0 && kind < NUM_CHART_WINDOWS ? m_chart_windows[kind] : nullptr;
}

// A null window or a kind out of range is ignored, so a slot that has been filled cannot be
// emptied through this method.
void CMainFrame::SetChartWindow(ActiveWindowKind kind, IChartWindow* window)
{
    if (kind >= 0 && kind < NUM_CHART_WINDOWS && window)
        m_chart_windows[kind] = window;
}

// Falls back to the main window when the current kind has no window. That slot is dereferenced
// untested, so it must be filled before the first call.
IChartWindow& CMainFrame::CurrentChartWindow() const
{
    IChartWindow* window = GetChartWindow(m_current_window);
    return window ? *window : *m_chart_windows[WINDOW_MAIN];
}

// Shows the window of the given kind and hides the others. The loop dereferences every slot, so
// all chart windows must be registered first.
void CMainFrame::ShowWindowKind(ActiveWindowKind kind)
{
    m_current_window = kind;
    for (int k = 0; k < NUM_CHART_WINDOWS; ++k)
        m_chart_windows[k]->GetChartWindow()->Show(k == kind);
}

void CMainFrame::SwitchToWindow(ActiveWindowKind kind, bool rebuild_view)
{
    ShowWindowKind(kind);
    UpdateToolBar();
    // The sizer leaves hidden windows out, so the layout has to follow the change of the shown
    // window.
    m_windows_sizer->Layout();
    // One of the two calls is made, not both. The recording panel's ActivateWindow resumes the
    // display and then runs OnViewChanged itself, whereas OnViewChanged alone leaves a paused
    // display paused.
    if (rebuild_view)
        CurrentChartWindow().OnViewChanged();
    else
        CurrentChartWindow().ActivateWindow();
}

// The main and analysis windows are told in any case, the scope window on request. The XY and FFT
// windows are not notified from here.
void CMainFrame::NotifyFileChanged(bool scope_too)
{
    m_chart_windows[WINDOW_MAIN]->OnFileChanged();
    m_chart_windows[WINDOW_ANALYSIS]->OnFileChanged();
    if (scope_too)
        m_chart_windows[WINDOW_SCOPE]->OnFileChanged();
}

void CMainFrame::OnMainWindowClick(wxCommandEvent&)
{
    // Disabled here while recording; OnAnalysisClick enables the menu again once the display has
    // been paused.
    if (IsRecording())
        GetMenuBar()->EnableTop(MENU_ADVANCED, false);
    SwitchToWindow(WINDOW_MAIN);
}

// Pausing comes before the check for recorded data, so the display may be paused even though the
// window does not change. A return of 0 from the pause also opens the Advanced menu and gives the
// analysis window its two cursors.
void CMainFrame::OnAnalysisClick(wxCommandEvent&)
{
    wxBusyCursor busy;
    if (!m_doc)
        return;
    // The paused display shows the last screenful recorded: the data the user was watching.
    if (m_doc->OnPauseDisplay() == 0) {
        UpdateScriptingMenu();
        GetMenuBar()->EnableTop(MENU_ADVANCED, true);
        m_analysis_window->SetDualCursors();
    }
    if (m_doc->GetTotalTimeInFile() <= 0)
        return;
    // Whatever AnalysisWindowForMode returns other than WINDOW_ANALYSIS is treated as the scope
    // window, so no other window can be reached from this button.
    SwitchToWindow(AnalysisWindowForMode(m_doc->m_acquisition_mode) == WINDOW_ANALYSIS ? WINDOW_ANALYSIS
                                                                                       : WINDOW_SCOPE);
}

void CMainFrame::OnXyWindowClick(wxCommandEvent&)
{
    if (!m_doc)
        return;
    // Asked before the length is tested: with nothing recorded the pause has still been requested,
    // but the window shown stays.
    m_doc->OnPauseDisplay();
    if (m_doc->GetTotalTimeInFile() <= 0)
        return;
    SwitchToWindow(WINDOW_XY);
}

void CMainFrame::OnFftWindowClick(wxCommandEvent&)
{
    if (!m_doc)
        return;
    m_doc->OnPauseDisplay();
    if (m_doc->GetTotalTimeInFile() <= 0)
        return;
    SwitchToWindow(WINDOW_FFT);
}

// Unlike the analysis, XY and FFT buttons this does not pause the display, and it rebuilds the
// window's view instead of just activating it.
void CMainFrame::OnScopeWindowClick(wxCommandEvent&)
{
    if (!m_doc)
        return;
    // The scope window shows sweeps only: anything else gets the way there instead.
    const wxString refusal = ScopeWindowRefusal(m_doc->GetTotalTimeInFile() > 0, m_doc->m_acquisition_mode);
    // An empty text means the window may open; otherwise the text is the message to show.
    if (!refusal.empty()) {
        wxMessageBox(refusal, _("Scope Window"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    SwitchToWindow(WINDOW_SCOPE, true);
}

void CMainFrame::OnJournalClick(wxCommandEvent&)
{
    if (!m_splitter->IsSplit()) {
        // The chart window shown keeps the width its controls need where the frame has room
        // beside the journal's text and its choice of where data go (its tool bar folds what does
        // not fit); a stored sash left of that opens at it.
        int least = 0;
        // Hidden chart windows are skipped, so the width comes from the one that ShowWindowKind
        // left visible.
        for (wxWindow* window : m_windows_panel->GetChildren())
            if (window->IsShown())
                least = std::max(least, window->GetBestSize().x);
        constexpr int kJournalLeast = 320;
        // With a client width of 1200, a sash of 5 and no display scaling, room is 1200 - 5 - 320
        // = 875. A chart needing 700 with a stored sash of 500 opens at 700; one needing 1000 is
        // held to 875; a stored sash of 900 wins over both.
        const int room = m_splitter->GetClientSize().x - m_splitter->GetSashSize() - FromDIP(kJournalLeast);
        m_splitter->SplitVertically(m_windows_panel, m_journal_panel,
                                    std::max(m_journal_sash_position, std::min(least, room)));
    } else {
        // The position is read before Unsplit, while there is still a sash to ask. The next
        // opening uses it as its lower bound.
        m_journal_sash_position = KeptJournalSashPosition(m_splitter->GetSashPosition());
        m_splitter->Unsplit(m_journal_panel);
    }
}

void CMainFrame::OnVoltmeterPanel(wxCommandEvent&)
{
    if (m_main_window->IsShown())
        m_main_window->OnVoltmeterPanel(-1);
    // The tick is set from the panel's real state, because choosing a check item flips its tick
    // even when the main window is hidden and nothing was toggled.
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
    // Visible gives false, so the panel closes; hidden gives true only with at least one
    // stimulator. A missing document counts as having none.
    m_main_window->OnShowStimulatorPanel(!(m_main_window->IsStimPanelVisible() || no_stimulator));
}

void CMainFrame::OnPVLoopPanel(wxCommandEvent&)
{
    // The request is the opposite of the present state, so the same command opens and closes the
    // bar. The four handlers below work alike.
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
    // The flag is worked out from the window shown and the recording state at the moment of the
    // click, so it must not be stored between commands.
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
        // The scope window has a call of its own; the other windows share OnDisplayDouble, which
        // takes no online flag.
        if (m_current_window == WINDOW_SCOPE)
            m_doc->OnScopeDisplayDouble();
        else
            m_doc->OnDisplayDouble();
    }
    UpdateGraph();
}

// Applies to the main and analysis windows; in the others the command amounts to a redraw.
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

// The toolkit asks for this state repeatedly, so the tick follows the data module even if the lock
// is changed elsewhere. Without a document it is off.
void CMainFrame::OnLockCursorsUpdate(wxUpdateUIEvent& event)
{
    event.Check(m_doc && m_doc->GetDataModule().GetCursorSeparationLock());
}

void CMainFrame::OnResetChSize(wxCommandEvent&)
{
    CurrentChartWindow().OnResetChSize();
}

// The focus decides who gets the key: the journal takes it for itself, the control with id 12219
// shares it with the chart, and otherwise the chart's cursor moves alone.
void CMainFrame::OnArrowKey(bool left)
{
    // A key reaches the frame also when no control holds the focus; the window then gets none.
    wxWindow* focus = wxWindow::FindFocus();
    // The modifiers are queried separately because a command event does not carry them.
    const bool shift = IsKeyHeld(m_doc, WXK_SHIFT);
    const bool control = IsKeyHeld(m_doc, WXK_CONTROL);
    if (focus && focus->GetId() == 11111) {
        m_journal_panel->KeyboardNavigate(JournalArrowKeyCode(left), JournalNavigateFlags(shift, control));
        // Returning here keeps the chart's cursors still while the user moves through the journal.
        return;
    }
    if (focus && focus->GetId() == 12219)
        m_main_window->MoveMarkCursor(left);
    // The focus is passed on because the recording panel also steps the current sweep when its
    // sweep list holds it. It may be null.
    CurrentChartWindow().OnMoveCursor(ArrowKeyStep(left, shift, control), focus);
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
    // The journal is tested first, so Return adds a line there even while the main window is
    // shown. Elsewhere the main window takes it if it is shown, if nothing has the focus, or if
    // the control with id 12219 has it.
    if (focus && focus->GetId() == 11111)
        m_journal_panel->NewLine();
    else if (!focus || focus->GetId() == 12219 || m_current_window == WINDOW_MAIN)
        m_main_window->OnKeyReturn(event);
    // Lets the key go on to further handlers after it has been used here.
    event.Skip();
}

void CMainFrame::OnIdle(wxIdleEvent& event)
{
    if (m_status_info) {
        wxString text;
        int value = 0;
        // Idle events come often, so the status bar and gauge are touched only when the shared
        // status reports a change.
        if (m_status_info->TakeChanged(text, value)) {
            SetStatusText(text, 0);
            // The gauge accepts values within its range only: with a range of 100, 130 is shown as
            // 100 and -5 as 0.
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
    // Every top menu is disabled and View alone is then enabled again, so a menu added to the bar
    // is locked during recording by default.
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        bar->EnableTop(i, false);
    bar->EnableTop(MENU_VIEW, true);
    for (int id : ButtonsDisabledWhileRecording()) {
        // A button from the list may be absent from the window, in which case the search returns
        // null and it is skipped.
        if (wxWindow* button = FindWindow(id))
            button->Enable(false);
    }
}

// Undoes OnRecordingStarted with the same list of button ids; an id taken from that list during a
// recording would leave its button disabled.
void CMainFrame::OnRecordingStopped(bool thread_stopped)
{
    m_main_window->OnRecordingStopped(thread_stopped);
    if (m_sequence_button) {
        // The button's normal colour returns and the highlight flag is cleared with it, so the two
        // stay in step.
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
    // These two must follow the loop that enables every menu, or it would override what they
    // disable.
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

// The recording panel is told even while hidden, so its channels and controls already match when
// the user switches back.
void CMainFrame::OnAcqSettingsChanged()
{
    m_chart_windows[WINDOW_MAIN]->OnAcqSettingsChanged();
    // The shown window takes the new display time too: its time labels and strips in the new form.
    if (m_current_window == WINDOW_ANALYSIS || m_current_window == WINDOW_SCOPE)
        CurrentChartWindow().OnViewChanged();
    else if (m_current_window != WINDOW_MAIN)
        CurrentChartWindow().ActivateWindow();
}

void CMainFrame::OnAcquiredSweep()
{
    m_main_window->OnAcquiredSweep();
    // The scope window left open during a series shows each sweep as it ends.
    if (m_current_window == WINDOW_SCOPE)
        CurrentChartWindow().OnAcquiredSweep();
}

void CMainFrame::OnStimChangedBySeq()
{
    m_main_window->OnStimChangedBySeq();
}

// Only the window shown is asked to redraw. In the recording panel this just marks the redraw as
// due, so several calls in a row cost one drawing.
void CMainFrame::UpdateGraph()
{
    CurrentChartWindow().UpdateGraph();
}

void CMainFrame::ViewChanged()
{
    // Without a current view the button keeps its former text.
    if (m_view_button && m_doc && m_doc->GetCurrentView())
        SetViewButtonLabel(m_doc->GetCurrentView()->m_name);
    // The XY and FFT windows take the new view when they are next activated.
    if (m_current_window == WINDOW_MAIN || m_current_window == WINDOW_ANALYSIS || m_current_window == WINDOW_SCOPE)
        CurrentChartWindow().OnViewChanged();
    UpdateGraph();
}
