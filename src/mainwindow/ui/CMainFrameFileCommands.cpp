// The File menu's commands behind opening and saving: new, open, save, save as, the save question,
// e-mailing the data file, the Settings menu's entries, the default setting and the factory reset.
#include "mainwindow/ui/CMainFrame.h"
#include "common/MessageCaption.h"

#include <algorithm>

#include <wx/dir.h>
#include <wx/gauge.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "app/ui/CJournalPanel.h"
#include "common/FileNames.h"
#include "common/TraceLog.h"
#include "datamodule/CStatusInfo.h"
#include "datamodule/CUiServices.h"
#include "mainwindow/DesktopLauncher.h"
#include "mainwindow/FileCommandRules.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CScopeWindow.h"

using namespace mainframe;


CDesktopLauncher& CMainFrame::Launcher()
{
    return m_launcher ? *m_launcher : GetDesktopLauncher();
}

CUiServices& CMainFrame::Programs()
{
    if (m_program_services)
        return *m_program_services;
    if (m_doc)
        return m_doc->GetDataModule().GetUiServices();
    return GetNullUiServices();
}

void CMainFrame::ShowStatus(const wxString& text, int gauge)
{
    if (m_status_info) {
        m_status_info->SetStatusText(text);
        m_status_info->SetGaugeValue(gauge);
        wxString taken;
        int value = 0;
        m_status_info->TakeChanged(taken, value);
    }
    SetStatusText(text, 0);
    if (m_gauge)
        m_gauge->SetValue(std::clamp(gauge, 0, m_gauge->GetRange()));
}

bool CMainFrame::SaveExistingFileIfNeeded()
{
    // Text typed into the journal, or added to it, is work as much as a recording is.
    if (!m_doc || (!m_doc->IsFileChanged() && !m_journal_panel->IsChanged()))
        return true;
    const int answer = wxMessageBox(_("Would you like to Save the Current File?"), _("Save File"),
                                    wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL)
        return false;
    if (answer == wxYES)
        return SaveFile();
    return true;
}

void CMainFrame::OnFileNew(wxCommandEvent&)
{
    if (!SaveExistingFileIfNeeded())
        return;
    wxCommandEvent click(wxEVT_MENU, 11002);
    OnMainWindowClick(click);
    OpenNewFile(true);
}

// The file chooser takes memory of its own (its lists, icons and thumbnails), and memory that
// runs out inside it ends the program there: without that much to spare the user is told instead,
// and the document stays as it is (a recording stays in the working folder).
bool CMainFrame::MemoryForFileChooser(const wxString& what)
{
    if (HasMemoryToSpare(FILE_CHOOSER_MEMORY))
        return true;
    const wxString folder = m_doc ? m_doc->GetDataModule().GetTempFolder() : wxString();
    wxMessageBox(wxString::Format(_("There is not enough memory to show the file chooser: %s. The document is kept "
                                    "as it is, its recording in the working folder %s. Close other programs, then "
                                    "try again."),
                                  what, folder),
                 CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR, this);
    return false;
}

void CMainFrame::OnFileOpen(wxCommandEvent&)
{
    if (!SaveExistingFileIfNeeded())
        return;
    if (!MemoryForFileChooser(_("no file can be opened now")))
        return;
    wxFileDialog dialog(this, _("Choose a file"), m_last_file_dir, wxEmptyString, OpenFileWildcard(),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxCommandEvent click(wxEVT_MENU, 11002);
    OnMainWindowClick(click);
    // The chosen file's full path: a path typed into the chooser may name another folder than the
    // one it shows.
    const wxString path = dialog.GetPath();
    m_last_file_dir = wxFileName(path).GetPath();
    OpenFile(path);
}

void CMainFrame::OnFileSave(wxCommandEvent&)
{
    SaveFile();
}

void CMainFrame::OnFileSaveAs(wxCommandEvent&)
{
    SaveFileAs();
}

// The side panels shown and the voltmeter's size go into the document with every save.
void CMainFrame::StorePanelLayout()
{
    unsigned long bits = 0;
    if (m_main_window->IsStimPanelVisible())
        bits |= 1;
    if (m_main_window->IsVoltmeterPanelVisible())
        bits |= 2;
    if (m_main_window->IsOnlineXYPanelVisible())
        bits |= 4;
    if (m_main_window->IsPVLoopPanelVisible())
        bits |= 8;
    m_doc->SetToolBarSettings(bits);
    m_doc->SetVoltmeterPanelSize(m_main_window->SaveVoltmeterPanelSize());
}

bool CMainFrame::SaveFile()
{
    if (!m_doc)
        return false;
    StorePanelLayout();

    if (m_data_file_path.empty())
        return SaveFileAs();
    // A file that is there but cannot be written (read-only) is saved elsewhere, and the user is
    // told why the chooser comes. A file deleted since it was opened is written anew where it was.
    if (wxFileName::FileExists(m_data_file_path) && !wxFileName::IsFileWritable(m_data_file_path)) {
        wxMessageBox(wxString::Format(_("%s is read-only: it cannot be saved over."), m_data_file_path) + wxT("\n") +
                         _("Choose another name or folder for the recording."),
                     CUiServices::MessageCaption(CUiServices::MESSAGE_WARNING), wxOK | wxICON_WARNING, this);
        return SaveFileAs();
    }

    SaveJournalBeforeDataFile();
    int result = 0;
    {
        wxBusyCursor busy;
        result = m_doc->SaveFile(m_data_file_path, false, true);
    }
    // The changed flag stays set on a failure: the recording is still unsaved.
    if (!ShowWriteResult(result, m_data_file_path)) {
        // The status bar no longer shows an earlier save of this file.
        SetStatusText(_("File Not Saved: ") + m_data_file_path, 0);
        return false;
    }
    m_journal_panel->MarkSaved();
    SetStatusText(_("Saved File: ") + m_data_file_path, 0);
    return true;
}

bool CMainFrame::SaveFileAs()
{
    if (!m_doc)
        return false;
    StorePanelLayout();
    SaveJournalBeforeDataFile();
    if (!MemoryForFileChooser(_("the document cannot be saved now"))) {
        UpdateTitle();
        return false;
    }

    wxFileDialog dialog(this, _("Choose a file"), m_last_file_dir, SaveAsDefaultName(m_data_file_path, _("Untitled")),
                        SaveAsWildcard(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    bool data_saved = false;
    if (dialog.ShowModal() == wxID_OK) {
        const wxString path = ApplySaveAsExtension(dialog.GetPath(), dialog.GetFilterIndex());
        m_last_file_dir = wxFileName(path).GetPath();
        wxBusyCursor busy;
        int result = 0;
        // The user's current settings follow every save of data or settings; a failure of theirs
        // alone is told as such: the file chosen was saved.
        int settings = 0;
        switch (SaveAsKindForPath(path)) {
        case SaveAsKind::Data:
            result = m_doc->SaveFile(path, false, true);
            if (result == 0) {
                m_data_file_path = path;
                data_saved = true;
            } else {
                SetStatusText(_("File Not Saved: ") + path, 0);
            }
            settings = m_doc->SaveCurrentSettings();
            break;
        case SaveAsKind::Settings:
            result = m_doc->SaveFile(path, true, true);
            settings = m_doc->SaveCurrentSettings();
            break;
        case SaveAsKind::Sequences: result = m_doc->SaveOutputSeqFile(path); break;
        case SaveAsKind::Journal: result = m_journal_panel->SaveJournal(path); break;
        case SaveAsKind::None: break;
        }
        ShowWriteResult(result, path);
        if (result == 0 && settings != 0)
            wxMessageBox(wxString::Format(_("%s was saved."), path) + wxT("\n") + m_doc->SettingsNotWrittenText(settings),
                         CUiServices::MessageCaption(CUiServices::MESSAGE_WARNING), wxOK | wxICON_WARNING, this);
        if (data_saved) {
            m_journal_panel->MarkSaved();
            SetStatusText(_("Saved File: ") + m_data_file_path, 0);
        }
    }
    // The title names the file now saved, whichever command (Save of an untitled document, Save
    // As, the save question) came here.
    UpdateTitle();
    UpdateRecentFilesMenu();
    return data_saved;
}

void CMainFrame::OnDefaultSetting(wxCommandEvent&)
{
    wxCommandEvent click(wxEVT_MENU, 11002);
    OnMainWindowClick(click);
    if (!SaveExistingFileIfNeeded())
        return;
    if (m_doc)
        m_doc->CreateDefaultSettings();
    OpenNewFile(true);
}

void CMainFrame::DeleteUserPreferences(wxCommandEvent&)
{
    if (!m_doc)
        return;
    // The reset deletes the working copy of the open document: its changes are offered for
    // saving first.
    if (!SaveExistingFileIfNeeded())
        return;
    if (!m_doc->DeleteUserPreferences())
        return;
    m_doc->Initialize();
    m_doc->CreateDefaultSettings();
    OpenNewFile(false);
    wxMessageBox(_("Please restart the application."), _("Restart"), wxOK, this);
}

void CMainFrame::OnSelectSetting(wxCommandEvent& event)
{
    if (!SaveExistingFileIfNeeded())
        return;
    const wxString stored = m_setting_group.GetSettingPath(event.GetId() - 11670);
    if (stored.empty())
        return;
    SelectSetting(stored);
}

void CMainFrame::SelectSetting(const wxString& stored_path)
{
    if (!m_doc || stored_path.empty())
        return;
    const wxString group_folder = wxFileName(m_doc->GetCurrentSettingList()).GetPath(wxPATH_GET_VOLUME);
    wxString settings_file =
        ResolveSettingPath(stored_path, group_folder, [](const wxString& path) { return wxFileName::FileExists(path); });

    wxCommandEvent click(wxEVT_MENU, 11002);
    OnMainWindowClick(click);
    m_experiment_loaded = false;
    m_experiment_settings_path = settings_file;

    const wxString variant = DeviceVariantPath(settings_file, m_doc->GetDeviceExptAppendString());
    if (wxFileName::FileExists(variant)) {
        settings_file = variant;
        m_experiment_loaded = true;
    }
    bool checksum_mismatch = false;
    m_doc->LoadFile(settings_file, checksum_mismatch, true);
    UpdateToolBarsVisibility();
    m_settings_file_path = settings_file;

    // The documents that come with the setting are opened only when the user wants them.
    const wxFileName settings_name(settings_file);
    const wxString folder = settings_name.GetPath(wxPATH_GET_VOLUME);
    const std::vector<wxString> pages = SelectSettingPages(m_experiment_loaded, ListRegularFiles(folder),
                                                           settings_name.GetName(), settings_name.GetFullName());
    if (!pages.empty()) {
        wxString list;
        for (const wxString& page : pages)
            list += wxT("\n") + page;
        if (wxMessageBox(_("Open the documents of this setting?") + list,
                         MessageCaptionText(EMessageKind::Information), wxYES_NO | wxICON_QUESTION,
                         this) == wxYES) {
            for (const wxString& page : pages)
                OpenHelperFile(PathInFolder(folder, page));
        }
    }

    m_data_file_path.clear();
    NotifyFileChanged(false);
    m_journal_panel->LoadJournalFile(m_doc->GetJournalFilename());
    ViewChanged();
    UpdateTitle();
    UpdateExperimentMenu();
}

void CMainFrame::OnEmailDocument(wxCommandEvent&)
{
    if (!m_doc)
        return;
    if (m_doc->GetTotalTimeInFile() <= 0) {
        wxLogMessage(_("No Data Recorded."));
        return;
    }
    if (!SaveExistingFileIfNeeded())
        return;
    // The desktop's mail composer gets the data file as an attachment and its name as the
    // subject; the user chooses the recipient there.
    // The composer's exit codes are those of the desktop's mail command.
    wxString why;
    if (m_data_file_path.empty() || !wxFileName::FileExists(m_data_file_path)) {
        why = _("The document is not saved in a data file; save it first.");
    } else {
        wxFileName data(m_data_file_path);
        data.MakeAbsolute();
        CUiServices::ProgramSession session;
        const long code = Programs().RunProgram({m_mail_composer, wxT("--subject"), data.GetName(), wxT("--attach"),
                                                 data.GetFullPath()},
                                                wxString(), session);
        switch (code) {
        case 0:
            return;
        case -1:
            why = wxString::Format(_("The mail program \"%s\" could not be started: it is not installed (it comes "
                                     "with the desktop's utilities, xdg-utils) or not on the program path."),
                                   m_mail_composer);
            break;
        case 2:
        case 5:
            why = wxString::Format(_("The mail program could not read the data file %s."), data.GetFullPath());
            break;
        case 3:
            why = _("No e-mail program is set up on this computer: set one up (and its mail server) to send "
                    "files from here.");
            break;
        case 4:
            why = _("The e-mail program refused to write the message or failed to start.");
            break;
        default:
            why = wxString::Format(_("The mail program \"%s\" ended with error code %ld."), m_mail_composer, code);
            break;
        }
    }
    wxMessageBox(_("Unable to send the data file.") + wxT("\n") + why,
                 MessageCaptionText(EMessageKind::Information), wxOK, this);
}
