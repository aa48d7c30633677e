// Opening files and new documents, the recent-files command and closing the frame.
#include "mainwindow/ui/CMainFrame.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/CPtlDocument.h"
#include "app/ui/CJournalPanel.h"
#include "common/ErrorCodes.h"
#include "datamodule/CUiServices.h"
#include "mainwindow/FileCommandRules.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "mainwindow/ui/PlotrellaApp.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CScopeWindow.h"

using namespace mainframe;

bool CMainFrame::OpenFile(wxString path)
{
    if (!m_doc || path.empty())
        return false;
    // A path that names no readable file (a folder, a missing or unreadable file) gets the message
    // of a file that does not load; the document stays. So does a file of no kind the program
    // opens, below, after which the views are refreshed as after every open.
    if (!wxFileName::FileExists(path) || !wxFileName::IsFileReadable(path)) {
        wxLogError(_("Error! Loading file:") + path);
        return false;
    }
    bool loaded = false;
    wxString loaded_name = wxFileName(path).GetFullName();
    bool checksum_mismatch = false;
    // A load that fails, or that the user stops, leaves the open document as it was: the frame
    // keeps its paths.
    bool cancelled = false;
    bool recovered = false;
    switch (OpenKindForPath(path)) {
    case OpenKind::Data:
        if (m_doc->LoadFile(path, checksum_mismatch, true, &cancelled) == 0) {
            // Recovered data has no file name until Save As gives it one: File > Save asks where.
            recovered = m_doc->IsCrashArchive(path);
            m_data_file_path = recovered ? wxString() : path;
            loaded = true;
        } else if (!cancelled) {
            wxLogError(_("Error! Loading file:") + path);
        }
        break;
    case OpenKind::Settings:
        if (m_doc->LoadFile(path, checksum_mismatch, true, &cancelled) == 0) {
            m_settings_file_path = path;
            m_experiment_settings_path = path;
            m_data_file_path.clear();
            loaded = true;
        } else if (!cancelled) {
            wxLogError(wxT("error Loading file") + path);
        }
        break;
    case OpenKind::Sequences:
        loaded = m_doc->LoadFile(path, checksum_mismatch, true) == 0;
        break;
    case OpenKind::EarlierVersion: {
        const wxString folder = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
        if (!RunConverter(path, folder, false))
            break;
        const wxString converted = ConvertedFilePath(path, folder);
        wxLogMessage(wxString::Format(_("Plotrella1 file has been converted to %s"), converted));
        const bool ok = m_doc->LoadFile(converted, checksum_mismatch, true) == 0;
        UpdateToolBarsVisibility();
        if (ok) {
            m_data_file_path = converted;
            loaded_name = wxFileName(converted).GetFullName();
            loaded = true;
        }
        break;
    }
    case OpenKind::None:
        wxLogError(_("Error! Loading file:") + path);
        break;
    }
    if (loaded) {
        // The crash archive of this start holds the last session's data; the others, data kept
        // after an earlier crash.
        const wxString recovered_text = path == m_doc->GetCrashDataFile()
                                            ? _("Recovered the data of the last session: not saved yet")
                                            : _("Recovered the data kept after an earlier crash: not saved yet");
        SetStatusText(recovered ? recovered_text : _("Loaded File: ") + loaded_name, 0);
        m_journal_panel->LoadJournalFile(m_doc->GetJournalFilename());
    }
    NotifyFileChanged(false);
    UpdateToolBarsVisibility();
    UpdateTitle();
    UpdateExperimentMenu();
    EnableMenuItems();
    ViewChanged();
    UpdateRecentFilesMenu();
    if (m_sequence_button)
        SetSequenceButtonLabel(m_doc->GetCurrentSequenceLabel());
    return loaded;
}

bool CMainFrame::ShowWriteResult(int result, const wxString& path)
{
    // The message is followed by the file it is about, when one is known. A file another program
    // changed was left as it is at the user's own answer: nothing more to say.
    if (result != 0 && result != kChangedElsewhere) {
        const CUiServices::MessageKind kind = CUiServices::KindOfResult(result);
        wxMessageBox(CPtlDocument::GetError(result) + path, CUiServices::MessageCaption(kind),
                     wxOK | (kind == CUiServices::MESSAGE_ERROR ? wxICON_ERROR : wxICON_WARNING), this);
    }
    return result == 0;
}

bool CMainFrame::SaveJournalBeforeDataFile()
{
    const wxString journal = m_doc->GetJournalFilename();
    const int result = m_journal_panel->SaveJournal(journal);
    if (result != 0)
        wxMessageBox(wxString::Format(_("Error: Saving the Journal %s\n"), journal) + CPtlDocument::GetError(result),
                     _("Journal"), wxOK | wxICON_ERROR, this);
    return result == 0;
}

void CMainFrame::OpenNewFile(bool keep_settings)
{
    if (!m_doc)
        return;
    m_data_file_path.clear();
    m_doc->NewFile(keep_settings);
    m_journal_panel->LoadJournalFile(m_doc->GetJournalFilename());
    m_main_window->Reset();
    NotifyFileChanged(true);
    UpdateToolBarsVisibility();
    UpdateTitle();
    EnableMenuItems();
    ViewChanged();
    UpdateRecentFilesMenu();
    if (m_sequence_button)
        SetSequenceButtonLabel(m_doc->GetCurrentSequenceLabel());
}

void CMainFrame::OnMRUFile(wxCommandEvent& event)
{
    if (!m_doc)
        return;
    const int index = event.GetId() - FIRST_RECENT_FILE_ID;
    if (index < 0 || index >= RECENT_FILE_COUNT)
        return;
    // Unsaved recordings are offered for saving first, as every other way to another file does.
    if (!SaveExistingFileIfNeeded())
        return;
    OpenFile(m_doc->GetFileFromHistory(index));
}

void CMainFrame::OnExit(wxCloseEvent& event)
{
    if (m_doc) {
        m_doc->StopRecording();
        // Cancel, or a save that did not happen, keeps the program running when the close may be
        // refused. A close that cannot be refused ends it all the same, and then what was not
        // saved stays where it is: the next start takes the end for a crash and offers to
        // recover it.
        if (!SaveExistingFileIfNeeded()) {
            if (event.CanVeto()) {
                event.Veto();
                return;
            }
            m_doc->SetAbnormalEnd(wxT("closed without saving and without the user's No"));
        }
    }
    Destroy();
    // The main frame's end is the program's end, even while hidden helper windows of the toolkit
    // are still there.
    if (PlotrellaApp* app = GetPlotrellaApp())
        app->ExitMainLoop();
}
