// The main frame's analysis, marking and find commands that need no dialog of another window
// family, and the per-poll refresh of the sequence button.
#include "mainwindow/ui/CMainFrame.h"
#include "common/MessageCaption.h"

#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "app/ui/CDocPropDlg.h"
#include "common/SharedConstants.h"
#include "model/CFindCalculation.h"
#include "mainwindow/FrameOutputRules.h"
#include "mainwindow/ui/CProMainWindow.h"

using namespace mainframe;

void CMainFrame::OnFindNext(wxCommandEvent& event)
{
    if (!m_doc)
        return;
    // Without a search (none confirmed yet: both cursors "stay", no offsets) there is nothing to
    // find next, and a step would only put cursor 2 on cursor 1: Find Next asks for the search, as
    // Find... does.
    const CFindCalculation find = m_doc->GetFindCalcData();
    if (find.m_find_type[0] == 0 && find.m_find_type[1] == 0 && find.m_time_offset[0] == 0.0f &&
        find.m_time_offset[1] == 0.0f) {
        OnFind(event);
        return;
    }
    if (m_doc->FindAndPlaceCursors(false) == 0)
        UpdateGraph();
}

void CMainFrame::OnAutoMarkMoved(wxCommandEvent&)
{
    wxMessageBox(_("Automarks have been moved to the Advanced Menu"),
                 MessageCaptionText(EMessageKind::Information), wxOK);
}

// A block edit reads the blocks back and replaces the display channels: the windows take the new
// ones at once, then redraw.
void CMainFrame::OnEditBlock(wxCommandEvent&)
{
    if (m_doc)
        m_doc->EditBlock();
    ViewChanged();
}

void CMainFrame::CropData(wxCommandEvent&)
{
    if (m_doc)
        m_doc->CropData();
    ViewChanged();
}

void CMainFrame::OnDownSample(wxCommandEvent&)
{
    if (m_doc)
        m_doc->DownSampleBlock();
    ViewChanged();
}

void CMainFrame::OnMarksAdd(wxCommandEvent&)
{
    wxTextEntryDialog dialog(this, _("Please enter the Mark Text"), _("Add Mark Dialog"), _("mark"),
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString text = dialog.GetValue();
    m_main_window->AddMark(text);
    UpdateGraph();
}

void CMainFrame::ResetMarkLocation(wxCommandEvent& event)
{
    m_main_window->ResetMarkLocation(event);
}

void CMainFrame::AutoScaleAll(wxCommandEvent&)
{
    if (!m_doc)
        return;
    m_doc->OnAutoScaleAll();
    // The strips' axes follow the new scales at the redraw.
    UpdateGraph();
}

void CMainFrame::OnDocProperties(wxCommandEvent&)
{
    if (!m_doc)
        return;
    CDocPropDlg dialog(this, m_doc, 16523, _("Document Properties"), wxDefaultPosition, wxSize(600, 500),
                       wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    if (dialog.ShowModal() == wxID_OK)
        m_doc->SetSettingInfo(dialog.GetSettingInfo());
}

void CMainFrame::OnAdvancedAnalysisShortCut(wxCommandEvent&)
{
    const int command = AnalysisShortcutCommand(m_analysis_button_index);
    if (command == 0)
        return;
    // The shortcut acts exactly as the module's menu item.
    wxCommandEvent menu(wxEVT_MENU, command);
    menu.SetEventObject(this);
    GetEventHandler()->ProcessEvent(menu);
}

void CMainFrame::OnDataAcquired()
{
    m_main_window->OnDataAcquired();
    if (!m_doc || !m_sequence_button)
        return;
    // The button is repainted only when the running state of the sequence changes.
    const bool running = m_doc->GetCurrentRunningSequence() >= 0;
    if (running == m_seq_highlighted)
        return;
    m_sequence_button->SetBackgroundColour(running ? SeqRunningColour.ToColour() : m_seq_button_colour);
    m_sequence_button->Refresh();
    m_seq_highlighted = running;
}
