// The main frame's commands behind the sequence and view buttons, the preset-mark keys, the
// hardware search and Exit.
#include "mainwindow/ui/CMainFrame.h"

#include <map>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/textdlg.h>

#include "app/CPtlDocument.h"
#include "app/ui/StoredNameCheck.h"
#include "mainwindow/FrameMenus.h"
#include "mainwindow/ui/CProMainWindow.h"

using namespace mainframe;

// The names go in document order, with the current index beside them; with no document the list is
// empty and the index stays -1. The caller owns the returned menu and must delete it once it has
// closed, as OnSeqLabelClick does.
wxMenu* CMainFrame::CreateSequencePopup()
{
    std::vector<wxString> names;
    int current = -1;
    if (m_doc) {
        std::map<int, COutputState> states;
        std::vector<COutputSequence> sequences;
        // Fills all three arguments. Only the sequence names and the current index are used; the
        // states are taken because the call hands them out together.
        m_doc->GetStatesAndSequences(states, sequences, current);
        for (const COutputSequence& sequence : sequences)
            names.push_back(sequence.m_name);
    }
    // Any negative index is folded into -1, so the entry builder sees a single value for it: -2
    // becomes -1, while 0 and above pass unchanged.
    return BuildMenu(SequencePopupEntries(names, current < 0 ? -1 : current, IsRecording()));
}

// Works as CreateSequencePopup, but the index starts at 0 when there is no document. The caller
// deletes the menu here too.
wxMenu* CMainFrame::CreateViewPopup()
{
    std::vector<wxString> names;
    int current = 0;
    if (m_doc) {
        for (const CMainWinChView& view : m_doc->GetViews())
            names.push_back(view.m_name);
        current = m_doc->GetCurrentViewIndex();
    }
    return BuildMenu(ViewPopupEntries(names, current, IsRecording()));
}

void CMainFrame::OnSeqLabelClick(wxCommandEvent&)
{
    wxMenu* menu = CreateSequencePopup();
    // PopupMenu returns after the menu has closed and does not take ownership, so the menu is
    // deleted right after it and not before.
    PopupMenu(menu);
    delete menu;
}

void CMainFrame::OnSetSequence(wxCommandEvent& event)
{
    if (!m_doc)
        return;
    // The button's present text is the starting value, so the button keeps it if the document
    // leaves the label alone.
    wxString label = GetSequenceButtonLabel();
    m_doc->SetCurrentSequence(label, SequenceIndexFromId(event.GetId()));
    SetSequenceButtonLabel(label);
}

// Passes -2 where OnSetSequence passes an index. The label is dropped, so this handler does not
// touch the button's text.
void CMainFrame::OnSeqRun(wxCommandEvent&)
{
    if (!m_doc)
        return;
    wxString ignored;
    m_doc->SetCurrentSequence(ignored, -2);
}

// Passes -1 in place of an index and, unlike OnSeqRun, writes the label back to the button.
void CMainFrame::OnSeqStop(wxCommandEvent&)
{
    if (!m_doc)
        return;
    wxString label = GetSequenceButtonLabel();
    m_doc->SetCurrentSequence(label, -1);
    SetSequenceButtonLabel(label);
}

void CMainFrame::OnSeqLoadFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Choose a file"), m_current_dir, wxEmptyString,
                        _("Output Sequences(*.tvxseq)|*.tvxseq"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        wxCommandEvent none;
        // The chart is brought up through the button's own handler, so a load during recording
        // also disables the Advanced menu. The handler ignores its event, so an empty one will do.
        OnMainWindowClick(none);
        const wxString path = dialog.GetPath();
        m_current_dir = wxFileName(path).GetPath();
        // Only the sequences are taken: the open recording stays, and is now unsaved.
        if (m_doc && wxFileName(path).GetExt().Contains(wxT("tvxseq")) && m_doc->LoadOutputSeqFile(path) == 0) {
            SetStatusText(_("Loaded File: ") + wxFileName(path).GetFullName(), 0);
            if (m_sequence_button)
                SetSequenceButtonLabel(m_doc->GetCurrentSequenceLabel());
        }
    }
    // Runs after a cancelled dialog or a failed load as well; it then just refreshes the label and
    // the window shown.
    ViewChanged();
}

void CMainFrame::OnSeqSaveFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Choose a file"), m_current_dir, wxT("Sequence"),
                        _("Output Sequences(*.tvxseq)|*.tvxseq"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxFileName name(dialog.GetPath());
    // The folder is remembered before the write, so the next dialog opens there even if saving
    // fails.
    m_current_dir = name.GetPath();
    // Replaces whatever extension was typed: "run.txt" is saved as "run.tvxseq", and the plain
    // default "Sequence" as "Sequence.tvxseq".
    name.SetExt(wxT("tvxseq"));
    if (m_doc)
        ShowWriteResult(m_doc->SaveOutputSeqFile(name.GetFullPath()));
}

void CMainFrame::OnViewLabelClick(wxCommandEvent&)
{
    wxMenu* menu = CreateViewPopup();
    PopupMenu(menu);
    delete menu;
}

void CMainFrame::OnSetView(wxCommandEvent& event)
{
    // A negative index means the id belongs to no view entry, and the command is dropped.
    const int index = ViewIndexFromId(event.GetId());
    if (!m_doc || index < 0)
        return;
    m_doc->SetCurrentView(index);
    ViewChanged();
}

// RenameView edits the document's current view, so the view has to be created first. Cancelling
// the name dialog does not undo the creation: the view keeps the name it was made with, and
// ViewChanged still shows it.
void CMainFrame::OnViewCreateNew(wxCommandEvent&)
{
    if (!m_doc)
        return;
    m_doc->CreateNewView();
    RenameView();
    ViewChanged();
}

void CMainFrame::OnViewCreateNewCopy(wxCommandEvent&)
{
    if (!m_doc)
        return;
    m_doc->DuplicateView();
    RenameView();
    ViewChanged();
}

void CMainFrame::OnViewRename(wxCommandEvent&)
{
    RenameView();
}

void CMainFrame::OnViewDelete(wxCommandEvent&)
{
    if (!m_doc)
        return;
    m_doc->DeleteCurrentView();
    ViewChanged();
}

// Edits the current view's name in place. Cancel, or a name refused by AcceptStoredName, leaves
// both the view and the button as they were; the name check runs only after OK.
void CMainFrame::RenameView()
{
    CMainWinChView* view = m_doc ? m_doc->GetCurrentView() : nullptr;
    if (!view)
        return;
    wxTextEntryDialog dialog(this, _("Please enter the View Name"), _("Edit View Name Dialog"), view->m_name,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK || !AcceptStoredName(this, _("view name"), dialog.GetValue()))
        return;
    // The comparison must come before the assignment below, or the names would always match and
    // the document would not be marked as changed. Confirming the same name leaves the mark alone.
    if (view->m_name != dialog.GetValue())
        m_doc->SetFileChanged();
    view->m_name = dialog.GetValue();
    SetViewButtonLabel(view->m_name);
}

void CMainFrame::OnPresetMarkFire(wxCommandEvent& event)
{
    if (m_doc)
        m_doc->OnAddPresetMark(PresetIndexFromId(event.GetId()));
}

// Shared by the menu command and other callers of the frame. The title is refreshed even when
// there is no document to search with.
void CMainFrame::FindHardware()
{
    if (m_doc)
        m_doc->FindHardware(true, true);
    UpdateTitle();
}

void CMainFrame::OnFindHardware(wxCommandEvent&)
{
    FindHardware();
}

void CMainFrame::OnExitApp(wxCommandEvent&)
{
    // As the close box: the save question may keep the program running.
    Close(false);
}
