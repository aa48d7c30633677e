// Bringing outside data into the program's data files: files of the earlier major version through
// the converter program, one at a time or a folder tree at once, and text files through the
// text-import dialog, one chosen file or a folder tree.
#include "mainwindow/ui/CMainFrame.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "app/ui/CJournalPanel.h"
#include "common/FileNames.h"
#include "datamodule/CUiServices.h"
#include "datamodule/ui/CTextImportDlg.h"
#include "mainwindow/FileCommandRules.h"
#include "model/CAcquisitionSettings.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CHardwareChannel.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CScopeWindow.h"

using namespace mainframe;

namespace {

// What a file looked like before a program ran: whether it existed, when it was last written
// (to the nanosecond the file system keeps) and its size.
struct FileState
{
    // The defaults describe a missing file, so a state that is never filled in reads as "not
    // there".
    bool exists = false;
    std::filesystem::file_time_type written{};
    std::uintmax_t size = 0;
};

// A missing path, or one that is not a regular file such as a folder, comes back with `exists`
// false. The overloads taking an error code are used so that a file system failure never throws
// out of a conversion.
FileState StateOf(const wxString& path)
{
    FileState state;
    std::error_code error;
    const std::filesystem::path file(path.fn_str().data());
    if (!std::filesystem::is_regular_file(file, error))
        return state;
    state.exists = true;
    state.written = std::filesystem::last_write_time(file, error);
    state.size = std::filesystem::file_size(file, error);
    return state;
}

// The folder as the file system resolves it (links followed), to walk every folder once.
wxString CanonicalFolder(const wxString& folder)
{
    std::error_code error;
    // Resolving needs a folder that exists and can be reached. On an error the folder's own
    // spelling is returned, and then only the same spelling is recognised as a repeat.
    const std::filesystem::path canonical = std::filesystem::canonical(std::filesystem::path(folder.fn_str().data()), error);
    return error ? folder : wxString(canonical.c_str(), *wxConvFileName);
}

// Lets the user interface run for `milliseconds` in small steps.
void WaitYielding(CUiServices& ui, int milliseconds)
{
    // Time is counted in steps of 10 ms, so 1000 gives 100 rounds of yield and sleep. Time spent
    // handling events is not counted, which makes the wait at least as long as asked.
    for (int waited = 0; waited < milliseconds; waited += 10) {
        ui.SafeYield();
        wxMilliSleep(10);
    }
}

} // namespace

// A program folder that has been set wins; an empty one falls back to the folder of the running
// executable. The path is only put together here, so callers test whether the file exists.
wxString CMainFrame::ConverterPath() const
{
    wxString folder = m_program_folder;
    if (folder.empty())
        folder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME);
    return wxFileName(folder, wxString::FromUTF8(CONVERTER_PROGRAM)).GetFullPath();
}

// Success is judged by the output file and not by the program's result code: the file's state is
// taken before and after the run and the two are compared.
bool CMainFrame::RunConverter(const wxString& input_path, const wxString& output_folder, bool status_with_path)
{
    const wxString converter = ConverterPath();
    if (!wxFileName::FileExists(converter)) {
        wxLogMessage(_("Error: Unable to find tVxFileConverter.exe to convert Plotrella1 files"));
        return false;
    }
    wxBusyCursor busy;
    const wxString converted = ConvertedFilePath(input_path, output_folder);
    // This has to be read before the program starts, or a leftover file could not be told from a
    // fresh one.
    const FileState before = StateOf(converted);

    int count = 0;
    ShowStatus(_("Converting File"), count);
    CUiServices::ProgramSession session;
    session.max_line = CONVERTER_LINE_LIMIT;
    // The handler holds references to locals of this method, `count` among them, so it is only
    // valid while RunConverter is running. It returns false at the done line and true for every
    // other line.
    session.on_line = [&](const wxString& line) {
        // The reset comes before the increment, so the line that restarts the count is itself
        // shown as number 1.
        if (RestartsConverterCount(line))
            count = 0;
        ++count;
        const wxString shown = PrintableLine(line);
        ShowStatus(status_with_path ? input_path + wxT(" : ") + shown : shown, count);
        return !IsConverterDoneLine(line);
    };
    CUiServices& programs = Programs();
    const long result = programs.RunProgram({converter, input_path, output_folder}, wxString(), session);
    // "Done" can come before the converter has closed its output file.
    if (result == -2)
        WaitYielding(programs, 1000);

    // Only a file this run made or rewrote counts: one left from before is no conversion.
    const FileState after = StateOf(converted);
    // A file rewritten at the same size still counts through its newer write time. One that was
    // 4096 bytes before and after with an unchanged time was not touched, and gives false.
    return after.exists &&
           (!before.exists || after.written != before.written || after.size != before.size);
}

// Converts one file and returns true only when the result lies in the output folder under its
// final name. The converter chooses its output name from the input, so a clash is settled by
// letting it write elsewhere and then moving the file over.
bool CMainFrame::ConvertPL1File(wxString input_path, wxString output_folder)
{
    // RunConverter makes the same test, but testing first means no work folder is created, and
    // only one message is logged, when the program is missing.
    if (!wxFileName::FileExists(ConverterPath())) {
        wxLogMessage(_("Error: Unable to find tVxFileConverter.exe to convert Plotrella1 files"));
        return false;
    }
    const wxString converted = ConvertedFilePath(input_path, output_folder);
    // Outputs of a batch never replace one another: a name that is taken already makes the
    // converter write into a folder of its own, and its file is given a free name.
    wxString work_folder = output_folder;
    const bool taken = wxFileName::FileExists(converted);
    if (taken) {
        // Tries .converting-1, .converting-2 and so on until neither a file nor a folder has the
        // name. The folder must be new to this call, because it is deleted with everything in it
        // further down.
        for (unsigned n = 1;; ++n) {
            work_folder = wxFileName(output_folder, wxString::Format(wxT(".converting-%u"), n)).GetFullPath();
            if (!wxFileName::Exists(work_folder))
                break;
        }
        if (!wxFileName::Mkdir(work_folder, 0700)) {
            wxLogMessage(wxString::Format(_("Error: Unable to convert %s"), input_path));
            return false;
        }
    }
    const bool ok = RunConverter(input_path, work_folder, true);
    wxString final_path = converted;
    if (ok && taken) {
        // The free name is looked for only after the conversion succeeded, among the files present
        // at that moment.
        final_path = UniqueOutputPath(output_folder, wxFileName(input_path).GetName(), wxT("tvxdata"),
                                      [](const wxString& path) { return wxFileName::Exists(path); });
        // The last argument forbids overwriting, so a file that appeared under the chosen name
        // meanwhile is kept and the rename fails. The emptied path then marks the failure for the
        // test below.
        if (!wxRenameFile(ConvertedFilePath(input_path, work_folder), final_path, false))
            final_path.clear();
        else
            wxLogMessage(wxString::Format(_("%s was saved as %s"), input_path, final_path));
    }
    if (taken) {
        // The cleanup runs after failed conversions too, and has to follow the rename, since it
        // removes whatever is still in the work folder. Its own errors are not logged.
        wxLogNull quiet;
        wxFileName::Rmdir(work_folder, wxPATH_RMDIR_RECURSIVE);
    }
    if (!ok || final_path.empty()) {
        wxLogMessage(wxString::Format(_("Error: Unable to convert %s"), input_path));
        return false;
    }
    ShowStatus(wxString::Format(_("Plotrella1 file has been converted to %s"), final_path), 0);
    return true;
}

// The converter is looked for before any folder is asked for, so the user does not answer two
// dialogs for nothing. Files that fail are logged one by one; the closing status text appears
// either way.
void CMainFrame::OnBatchConvertPL1Files(wxCommandEvent&)
{
    if (!wxFileName::FileExists(ConverterPath())) {
        wxLogMessage(_("Error: Unable to find tVxFileConverter.exe to convert Plotrella1 files"));
        return;
    }
    wxDirDialog source(this, _("Choose the directory containing v1.x files"), wxEmptyString,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (source.ShowModal() != wxID_OK)
        return;
    wxDirDialog target(this, _("Choose the directory to save converted files"), wxEmptyString, wxDD_DEFAULT_STYLE);
    if (target.ShowModal() != wxID_OK)
        return;
    ConvertPL1FilesInDir(source.GetPath(), target.GetPath());
    ShowStatus(_("Done Converting Files."), 0);
}

// Walks depth first, with `visited` shared by all levels of one walk. Output from every level goes
// to the same `output_folder`, which is why the methods for single files must cope with equal
// names. Their results are not looked at, so one bad file does not end the walk.
void CMainFrame::WalkFolder(const wxString& folder, const wxString& output_folder,
                            const std::vector<wxString>& wanted, bool convert, std::vector<wxString>& visited)
{
    if (!wxFileName::DirExists(folder))
        return;
    // A folder reached again through a link is not walked twice.
    const wxString canonical = CanonicalFolder(folder);
    if (std::find(visited.begin(), visited.end(), canonical) != visited.end())
        return;
    // The folder is noted before its entries are handled, so a link inside it that leads back to
    // it or to a parent ends the descent at once.
    visited.push_back(canonical);

    // All names are read before the first one is handled. The output folder may be this very
    // folder, and files or work folders created during the loop must not turn up in the listing.
    // It also closes the directory before the walk goes deeper.
    std::vector<wxString> names;
    {
        wxLogNull quiet;
        wxDir dir(folder);
        if (!dir.IsOpened())
            return;
        wxString name;
        // Hidden entries are included. The entries for the folder itself and its parent are left
        // out, because wxDIR_DOTDOT is not among the flags.
        for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name))
            names.push_back(name);
    }
    for (const wxString& name : names) {
        const wxString path = PathInFolder(folder, name);
        switch (WalkEntryAction(name, wxFileName::DirExists(path), wanted)) {
        case WalkAction::Process:
            if (convert)
                ConvertPL1File(path, output_folder);
            else
                ImportOneTextFile(path, output_folder);
            break;
        case WalkAction::Descend: WalkFolder(path, output_folder, wanted, convert, visited); break;
        case WalkAction::Skip: break;
        }
    }
}

// Each call starts with an empty list, so a tree walked earlier can be walked again.
void CMainFrame::ConvertPL1FilesInDir(wxString folder, wxString output_folder)
{
    std::vector<wxString> visited;
    WalkFolder(folder, output_folder, ConversionWalkExtensions(), true, visited);
}

// `m_import_parameters` must be loaded beforehand, as OnBatchImport does: the import of each file
// sets only the file name in it.
void CMainFrame::ImportTextFilesInDir(wxString folder, wxString output_folder)
{
    std::vector<wxString> visited;
    WalkFolder(folder, output_folder, ImportWalkExtensions(), false, visited);
}

// Brings journal, windows, title and menus in line with the document, and needs `m_doc` to be set.
// OnImport calls it after a failed import as well, when the document has just been emptied. The
// Experiment menu follows `m_experiment_loaded`, which must therefore be set before.
void CMainFrame::RefreshAfterImport()
{
    m_journal_panel->LoadJournalFile(m_doc->GetJournalFilename());
    m_main_window->Reset();
    NotifyFileChanged(true);
    UpdateToolBarsVisibility();
    UpdateTitle();
    UpdateExperimentMenu();
    EnableMenuItems();
    ViewChanged();
    UpdateRecentFilesMenu();
    m_doc->OnAutoScaleAll();
}

// Load modes 1 and 2 put the text into a new document, mode 1 with default settings as well; with
// another mode it goes into the open document, if there is a data file path. Cancelling either
// dialog returns before the document's stored import parameters are changed.
void CMainFrame::OnImport(wxCommandEvent&)
{
    if (!m_doc)
        return;
    m_import_parameters = *m_doc->GetImportStruct();
    wxFileDialog chooser(this, _("Choose a text file to Import"), m_last_file_dir, wxEmptyString,
                         wxT("Text files (*.txt;*.csv)|*.txt;*.csv"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const wxString path = chooser.GetPath();
    {
        wxBusyCursor busy;
        m_import_parameters.m_file_name = path;
    }
    // A column the file names no unit for takes the unit of its channel's input (none without one).
    std::vector<wxString> own_units;
    // One entry is added per analog channel, even an empty one, so that an index in the list
    // remains the channel's index.
    if (CAcquisitionSettings* settings = m_doc->GetAcquisitionSettings())
        for (int i = 0; i < settings->GetNumAnalogCh(); ++i) {
            const CChannelUnitsSettings* units = settings->GetChannelUnitsSettings(i);
            const CHardwareChannel* input = units ? units->GetHardwareChannel() : nullptr;
            own_units.push_back(input ? input->GetDefaultUnit() : wxString());
        }
    CTextImportDlg dialog(this, m_import_parameters, m_doc->GetNumAnalogCh(), 10000, _("Text Import"),
                          wxDefaultPosition, wxSize(700, 500), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                          own_units);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_import_parameters = dialog.GetParameters();
    // OnBatchImport refuses to run while this flag is true in the stored parameters, so clearing
    // it here is what opens the batch import.
    m_import_parameters.m_spare = false;
    m_doc->SetImportStruct(m_import_parameters);

    const wxString target = ImportTargetPath(path);
    const int mode = m_import_parameters.m_load_mode;
    // With mode 0 and a data file open this is false: no question is asked and the open file is
    // the one saved at the end. With no data file path, mode 0 is treated like a new document.
    const bool new_document = mode == 1 || mode == 2 || m_data_file_path.empty();
    // The import is saved over the target: a file there is replaced only when the user agrees (No is
    // the default, so that an Enter meant for another window keeps it).
    if (new_document && target != m_data_file_path && wxFileName::Exists(target) &&
        wxMessageBox(wxString::Format(_("The file %s exists already. Replace it?"), target),
                     MessageCaptionText(EMessageKind::Information),
                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    if (mode == 1) {
        wxCommandEvent click(wxEVT_MENU, 11002);
        OnMainWindowClick(click);
        if (!SaveExistingFileIfNeeded())
            return;
        m_doc->CreateDefaultSettings();
        OpenNewFile(true);
        m_data_file_path = target;
    }
    // Mode 1 has set the path just above, so it does not pass through here a second time. This
    // branch serves mode 2 and an import with no data file open.
    if (mode == 2 || m_data_file_path.empty()) {
        if (!SaveExistingFileIfNeeded())
            return;
        wxCommandEvent click(wxEVT_MENU, 11002);
        OnMainWindowClick(click);
        OpenNewFile(true);
        m_data_file_path = target;
    }
    m_settings_file_path.clear();
    m_experiment_settings_path.clear();
    // RefreshAfterImport reaches UpdateExperimentMenu, which shows the Experiment menu only while
    // this is true.
    m_experiment_loaded = true;

    const int result = m_doc->ImportFile(m_import_parameters);
    // Zero means success. After a failure the document is replaced by a new one, and the refresh
    // below still runs so that the windows show that state.
    if (result != 0) {
        wxLogMessage(_("Error! Importing file:") + path);
        m_doc->NewFile(false);
    }
    RefreshAfterImport();
    if (result == 0) {
        SetStatusText(_("File Imported"), 0);
        const int saved = m_doc->SaveFile(m_data_file_path, false, false);
        if (saved != 0)
            wxMessageBox(CPtlDocument::GetError(saved), CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR, this);
    }
}

void CMainFrame::OnBatchImport(wxCommandEvent&)
{
    if (!m_doc)
        return;
    // A fresh copy is taken from the document, so the batch uses the parameters last stored there.
    m_import_parameters = *m_doc->GetImportStruct();
    if (m_import_parameters.m_spare) {
        wxMessageBox(_("Please import a single file first so that the import parameters can be preset."),
                     MessageCaptionText(EMessageKind::Information), wxOK, this);
        return;
    }
    wxDirDialog source(this, _("Choose the directory containing Text files"), wxEmptyString,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (source.ShowModal() != wxID_OK)
        return;
    wxDirDialog target(this, _("Choose the directory to save converted files"), wxEmptyString, wxDD_DEFAULT_STYLE);
    if (target.ShowModal() != wxID_OK)
        return;
    ImportTextFilesInDir(source.GetPath(), target.GetPath());
    ShowStatus(_("Done Importing Files."), 0);
}

// Imports one file and saves it as a data file without asking anything, so that a batch can run
// unattended. The result is false when either the import or the save fails, and both are logged
// with the path.
bool CMainFrame::ImportOneTextFile(wxString path, wxString output_folder)
{
    if (!m_doc)
        return false;
    m_import_parameters.m_file_name = path;
    ShowStatus(_("Importing file:") + path, 0);
    const int mode = m_import_parameters.m_load_mode;
    // Default settings are put in place before the new file is opened, in the same order as in
    // OnImport.
    if (mode == 1)
        m_doc->CreateDefaultSettings();
    if (mode == 1 || mode == 2) {
        OpenNewFile(true);
        m_data_file_path = ImportTargetPath(path);
    }
    if (m_doc->ImportFile(m_import_parameters) != 0) {
        wxLogMessage(_("Error! Importing file:") + path);
        m_doc->NewFile(false);
        return false;
    }
    // Files of the same name from different folders, or a file there from before, are kept: the
    // new output gets a free name.
    const wxString base = wxFileName(path).GetName();
    // The extension is dropped, so run.txt and run.csv, or two run.txt from different folders, all
    // ask for run.tvxdata. The first gets it if it is free and the later ones get another name.
    const wxString output = UniqueOutputPath(output_folder, base, wxT("tvxdata"),
                                             [](const wxString& candidate) { return wxFileName::Exists(candidate); });
    // The log names the output only when it differs from the plain name the user would look for.
    if (output != wxFileName(output_folder, base, wxT("tvxdata")).GetFullPath())
        wxLogMessage(wxString::Format(_("%s was saved as %s"), path, output));
    const int saved = m_doc->SaveFile(output, false, false);
    if (saved != 0) {
        wxLogMessage(CPtlDocument::GetError(saved) + output);
        return false;
    }
    return true;
}
