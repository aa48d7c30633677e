// Opening files and new documents, the recent-files command and closing the frame.
#include "mainwindow/ui/CMainFrame.h"

#include <wx/filename.h>
#include <wx/log.h>

#include "app/CPtlDocument.h"
#include "app/ui/CJournalPanel.h"
#include "app/ui/PlotrellaApp.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CScopeWindow.h"

using namespace mainframe;

void CMainFrame::OpenFile(wxString path)
{
    if (!m_doc || path.empty() || !wxFileName::FileExists(path))
        return;
    const wxString extension = wxFileName(path).GetExt();
    bool loaded = false;
    wxString loaded_name = wxFileName(path).GetFullName();
    bool checksum_mismatch = false;
    if (extension.Contains(wxT("tvxdata"))) {
        if (m_doc->LoadFile(path, checksum_mismatch, true) == 0) {
            m_data_file_path = path;
            loaded = true;
        } else {
            wxLogMessage(_("Error! Loading file:") + path);
            m_doc->NewFile(false);
            m_data_file_path.clear();
            m_settings_file_path.clear();
            m_experiment_settings_path.clear();
        }
    } else if (extension.Contains(wxT("tvxset")) || extension.Contains(wxT("tvxply"))) {
        if (m_doc->LoadFile(path, checksum_mismatch, true) == 0) {
            m_settings_file_path = path;
            m_experiment_settings_path = path;
            loaded = true;
        } else {
            wxLogMessage(wxT("error Loading file") + path);
            m_doc->NewFile(false);
            m_settings_file_path.clear();
            m_experiment_settings_path.clear();
        }
        m_data_file_path.clear();
    } else if (extension.Contains(wxT("tvxseq"))) {
        loaded = m_doc->LoadFile(path, checksum_mismatch, true) == 0;
    }
    if (loaded) {
        SetStatusText(_("Loaded File: ") + loaded_name, 0);
        m_journal_panel->LoadJournalFile(m_doc->GetJournalFilename());
    }
    m_main_window->OnFileChanged();
    m_analysis_window->OnFileChanged();
    UpdateToolBarsVisibility();
    UpdateTitle();
    UpdateExperimentMenu();
    EnableMenuItems();
    ViewChanged();
    UpdateRecentFilesMenu();
    if (m_sequence_button)
        SetSequenceButtonLabel(m_doc->GetCurrentSequenceLabel());
}

void CMainFrame::OpenNewFile(bool keep_settings)
{
    if (!m_doc)
        return;
    m_data_file_path.clear();
    m_doc->NewFile(keep_settings);
    m_journal_panel->LoadJournalFile(m_doc->GetJournalFilename());
    m_main_window->Reset();
    m_main_window->OnFileChanged();
    m_analysis_window->OnFileChanged();
    m_scope_window->OnFileChanged();
    UpdateToolBarsVisibility();
    UpdateTitle();
    EnableMenuItems();
    ViewChanged();
    UpdateRecentFilesMenu();
    if (m_sequence_button)
        SetSequenceButtonLabel(m_doc->GetCurrentSequenceLabel());
}

bool CMainFrame::SaveExistingFileIfNeeded()
{
    return true;
}

void CMainFrame::OnMRUFile(wxCommandEvent& event)
{
    if (!m_doc)
        return;
    const int index = event.GetId() - FIRST_RECENT_FILE_ID;
    if (index < 0 || index >= RECENT_FILE_COUNT)
        return;
    OpenFile(m_doc->GetFileFromHistory(index));
}

void CMainFrame::OnExit(wxCloseEvent&)
{
    SaveExistingFileIfNeeded();
    Destroy();
    // The main frame's end is the program's end, even while hidden helper windows of the toolkit
    // are still there.
    if (PlotrellaApp* app = GetPlotrellaApp())
        app->ExitMainLoop();
}
