#include "app/CPtlDocument.h"

#include <cstdio>
#include <filesystem>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "app/DocumentFunctions.h"
#include "app/DocumentTrace.h"
#include "common/BusyIndicator.h"
#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/Progress.h"
#include "common/SafeSave.h"
#include "common/StreamRead.h"

wxString html_print_filename;

namespace {

CNullDocumentDialogs g_null_dialogs;

const char CRASH_INFO_FILE[] = "crash_info.txt";
const char CRASH_SETTING_FILE[] = "crash_setting.tvxset";
const char CRASH_DATA_FILE[] = "crash_data.tvxdata";
const char TRACE_LOG_FILE[] = "tovix.log";
const char HTML_PRINT_FILE[] = "htmlprint.htm";
// The name start of a working folder kept after a crash whose recovery did not stand for it.
const char UNRECOVERED_PREFIX[] = "unrecovered_";

// Copies a file byte for byte through the safe save, so a failed copy leaves the old one.
bool CopyFileSafely(const wxString& from, const wxString& to)
{
    wxLogNull quiet;
    wxFFileInputStream in(from, wxT("rb"));
    if (!in.IsOk())
        return false;
    return SafeSaveFile(to, [&in](wxOutputStream& out) {
        char buffer[8192];
        while (!in.Eof()) {
            in.Read(buffer, sizeof buffer);
            const size_t n = in.LastRead();
            if (n == 0)
                break;
            out.Write(buffer, n);
            if (out.LastWrite() != n)
                return false;
        }
        return in.GetLastError() == wxSTREAM_NO_ERROR || in.GetLastError() == wxSTREAM_EOF;
    });
}

} // namespace

CDocumentDialogs& GetNullDocumentDialogs()
{
    return g_null_dialogs;
}

CPtlDocument::CPtlDocument()
{
    m_crashed = false;
    m_crash_marker_read = false;
    m_crash_data_file.clear();
    Reset();
}

CPtlDocument::~CPtlDocument()
{
    if (!m_initialized || m_abnormal_end)
        return;
    SaveCurrentSettings();
    // Only this document's log gets the clean-exit marker; later lines (the data module's own
    // shutdown) must not follow it.
    if (GetTraceLogPath() == PathInFolder(m_user_folder, TRACE_LOG_FILE)) {
        RewriteTraceLog(wxT("0"));
        SetTraceLogPath(wxString());
    }
}

void CPtlDocument::SetUiServices(CUiServices* services)
{
    m_data_module.SetUiServices(services);
}

void CPtlDocument::SetDocumentDialogs(CDocumentDialogs* dialogs)
{
    m_dialogs = dialogs ? dialogs : &GetNullDocumentDialogs();
}

void CPtlDocument::Reset()
{
    m_main_window_view.clear();
    m_current_view = 0;
    m_import_parameters.Reset();
    m_display_start = 0.0;
    m_display_length = 10.0;
    m_undo_display_start = 0.0;
    m_undo_display_length = 10.0;
    m_preferred_display_length = 10.0;
    m_display_rate = 200.0f;
    m_scope_display[0] = -1.0;
    m_scope_display[1] = 0.0;
    m_scope_display[2] = 0.0;
    m_scope_display[3] = 0.0;
    m_journal_channel = -1;
    m_scroll_position = 0;
    m_current_sweep_index = -1;
    m_current_sequence_index = -1;
    m_toolbar_settings = 0;
    m_voltmeter_panel_size = 300;
    m_spiro_cal_export = 0xFFFFFFFFu;
    m_ecg_cal_export = 0xFFFFFFFFu;
    m_bp_cal_export = 0xFFFFFFFFu;
    m_peak_cal_export = 0xFFFFFFFFu;
}

void CPtlDocument::Initialize()
{
    Reset();
    m_user_folder = GetUserDataFolder();
    if (!wxDirExists(m_user_folder)) {
        bool created = false;
        {
            wxLogNull quiet;
            created = wxFileName::Mkdir(m_user_folder, 0777, wxPATH_MKDIR_FULL);
        }
        if (!created)
            wxLogMessage(wxT("%s%s"), CDataModule::GetError(43), m_user_folder);
    }
    if (Dialogs().IsFactoryResetKeyDown())
        DeleteUserPreferences();

    SetTraceLogPath(PathInFolder(m_user_folder, TRACE_LOG_FILE));
    html_print_filename = PathInFolder(m_user_folder, HTML_PRINT_FILE);

    if (!m_crash_marker_read && !m_crashed) {
        m_crash_marker_read = true;
        if (IsRunMarkerSet(GetTraceLogPath())) {
            m_crashed = true;
            BackupLogFiles(false);
        }
    }
    // The data module empties the working folder: one whose crash archive does not stand for it
    // goes aside first.
    wxString working_folder;
    if (!m_crash_archive_problem.empty() && m_data_module.GetTempFolder().empty())
        working_folder = KeepUnrecoveredWorkingFolder();
    m_crash_archive_problem.clear();
    WriteBanner();
    m_data_module.Initialize(m_user_folder, working_folder);
    m_initialized = true;
}

void CPtlDocument::WriteBanner()
{
    int major = 0;
    int minor = 0;
    const wxOperatingSystemId os = wxGetOsVersion(&major, &minor);
    wxMemorySize free_bytes = wxGetFreeMemory();
    if (free_bytes < 0)
        free_bytes = 0;
    const double gigabytes = static_cast<double>((free_bytes / 1048576).GetValue()) / 1024.0;
    wxString banner = wxT("2\n*****Plotrella2: v ");
    banner << wxString::FromUTF8(numtext::FormatFixed(SOFTWARE_VERSION, 6).c_str()) << wxT(": CPtlDocument::Created() *****\n");
    banner << wxT(" OS ID = ") << static_cast<int>(os) << wxT(", version = ") << major << wxT(".") << minor << wxT("\n");
    banner << wxT(" Free Mem = ") << wxString::FromUTF8(numtext::FormatG(gigabytes).c_str()) << wxT(" GB \n");
    banner << wxT("Operating System : ") << wxGetOsDescription() << wxT("\n");
    RewriteTraceLog(banner);
}

int CPtlDocument::GetLanguage(bool force)
{
    const int stored = GetDisplaySettings().m_language;
    if (stored == LANGUAGE_NOT_CHOSEN) {
        wxArrayString modes;
        modes.push_back(_("Teaching"));
        modes.push_back(_("Research"));
        const int mode = Ui().ChooseOne(_("Set default mode: Can be changed under Preferences."), _("Mode"), modes, 0);
        m_data_module.SetTeachingMode(mode);
    }
    int code = stored;
    if (force || stored == LANGUAGE_NOT_CHOSEN) {
        wxArrayString languages;
        for (const char* name : {"English", "French", "German", "Portuguese (Brazil)", "Chinese"})
            languages.push_back(wxString::FromUTF8(name));
        const int choice = Ui().ChooseOne(_("Please choose language:"), _("Language"), languages, 0);
        const std::vector<int>& codes = GetLanguageChoiceCodes();
        code = choice >= 0 && choice < static_cast<int>(codes.size()) ? codes[static_cast<size_t>(choice)] : codes[0];
        m_data_module.SetLanguage(static_cast<wxLanguage>(code));
    }
    code = MapLanguageCode(code);
    const char* name = "English";
    switch (code) {
    case 78: name = "French"; break;
    case 87: name = "German"; break;
    case 151: name = "Portuguese (Brazil)"; break;
    case 43: name = "Chinese"; break;
    default: break;
    }
    DocumentTrace(wxString::FromUTF8(name) +
                  wxString::Format(wxT(" Language selected %d , System Default = %d"), code, wxLocale::GetSystemLanguage()));
    return code;
}

bool CPtlDocument::BackupLogFiles(bool quiet)
{
    wxLogNull no_errors;
    CopyFileSafely(PathInFolder(m_user_folder, TRACE_LOG_FILE), GetCrashLogFile());
    CopyFileSafely(PathInFolder(m_user_folder, CURSET_FILE), GetCrashSettingFile());
    m_crash_data_file = PathInFolder(m_user_folder, CRASH_DATA_FILE);
    m_crash_archive_problem.clear();

    const CUiServices::Answer answer = quiet ? CUiServices::ANSWER_YES
                                             : Ui().AskYesNoCancel(_("Try to recover Data?"), _("Crash Recovery"));
    // The working folder of this run once the data module has one, "cur_file" before.
    const wxString working = m_data_module.GetTempFolder();
    const wxString folder = working.empty() ? wxString::FromUTF8(CURRENT_TEMP_FILE_FOLDER) : wxFileName(working).GetFullName();
    // Without a working folder there is nothing to recover.
    if (answer != CUiServices::ANSWER_YES || !wxDirExists(PathInFolder(m_user_folder, folder))) {
        m_crash_data_file.clear();
        return true;
    }
    CProgress* progress = Ui().GetProgress();
    CCancellableSpan span(progress, _("Crash Recovery"));
    ReportStatus(progress, _("Collecting Information about the last crash"));
    ReportGauge(progress, 0);
    FolderArchiving archiving;
    {
        std::error_code error;
        const std::filesystem::path root(std::string(PathInFolder(m_user_folder, folder).fn_str()));
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file(error))
                archiving.total += static_cast<long long>(it->file_size(error));
    }
    const bool written = SafeSaveFile(m_crash_data_file, [&](wxOutputStream& out) {
        wxZipOutputStream zip(out);
        if (!ZipDirectory(zip, m_user_folder, folder, progress, archiving))
            return false;
        return zip.Close() && out.IsOk();
    });
    // Only an archive read back whole stands for the working folder, which goes once it does.
    bool whole = false;
    if (written) {
        ReportStatus(progress, _("Checking the recovered data"));
        whole = ArchiveHoldsEntries(m_crash_data_file, archiving.entries,
                                    [&](long long bytes) { return AdvanceArchiving(progress, archiving, bytes); });
    }
    if (!whole) {
        if (written)
            wxRemoveFile(m_crash_data_file);
        if (CancelRequested(progress))
            m_crash_archive_problem = _("the recovery was stopped");
        else if (written)
            m_crash_archive_problem = _("the crash archive did not read back whole");
        else
            m_crash_archive_problem = _("the crash archive could not be written (the disk may be full)");
        m_crash_data_file.clear();
    }
    ReportGauge(progress, -1);
    return true;
}

bool CPtlDocument::AdvanceArchiving(CProgress* progress, FolderArchiving& archiving, long long bytes)
{
    constexpr long long kStep = 1LL << 20;
    const long long before = archiving.done;
    archiving.done += bytes;
    if (!progress)
        return true;
    // The gauge moves and the dialog runs once a megabyte.
    if (before / kStep != archiving.done / kStep) {
        // Each byte is written once and read back once.
        const long long work = 2 * archiving.total;
        progress->SetGaugeValue(work > 0 ? static_cast<int>(std::min<long long>(100, archiving.done * 100 / work)) : 0);
        progress->Yield();
    }
    return !progress->IsCancelRequested();
}

bool CPtlDocument::ZipDirectory(wxZipOutputStream& zip, const wxString& root, const wxString& relative,
                                CProgress* progress, FolderArchiving& archiving)
{
    if (CancelRequested(progress))
        return false;
    const wxString folder = root + wxFILE_SEP_PATH + relative;
    wxDir dir;
    {
        wxLogNull quiet;
        if (!wxDirExists(folder) || !dir.Open(folder))
            return false;
    }
    wxString item;
    for (bool more = dir.GetFirst(&item, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&item)) {
        if (CancelRequested(progress))
            return false;
        const wxString entry_name = relative + wxT("/") + item;
        const wxString path = folder + wxFILE_SEP_PATH + item;
        if (wxDirExists(path)) {
            if (!zip.PutNextDirEntry(entry_name, wxDateTime::Now()))
                return false;
            archiving.entries.push_back({entry_name, true, 0});
            // A sub-folder that cannot be archived fails the whole archive.
            if (!ZipDirectory(zip, root, entry_name, progress, archiving))
                return false;
            continue;
        }
        // A file that cannot be read cannot be recovered: the archive does not stand for the
        // folder.
        wxFFileInputStream in(path, wxT("rb"));
        if (!in.IsOk())
            return false;
        auto* entry = new wxZipEntry(entry_name, wxFileName(path).GetModificationTime(), in.GetLength());
        if (!zip.PutNextEntry(entry))
            return false;
        long long copied = 0;
        bool ok = true;
        streamread::ReadPieces(in, [&](const char* data, std::size_t size) {
            zip.Write(data, size);
            ok = zip.IsOk() && zip.LastWrite() == size && AdvanceArchiving(progress, archiving, static_cast<long long>(size));
            copied += static_cast<long long>(size);
            return ok;
        });
        if (!ok || !zip.IsOk() || !in.Eof())
            return false;
        archiving.entries.push_back({entry_name, false, copied});
    }
    return true;
}

wxString CPtlDocument::KeepUnrecoveredWorkingFolder()
{
    const wxString own = wxString::FromUTF8(CURRENT_TEMP_FILE_FOLDER);
    const wxString working = PathInFolder(m_user_folder, own);
    const wxString stamp = wxDateTime::Now().Format(wxT("%Y-%m-%d_%H-%M-%S"));
    // Renamed inside the user folder: no byte is copied, so a full disk does not stop it.
    wxString kept;
    for (int n = 1; n <= 20 && kept.empty(); ++n) {
        const wxString candidate =
            PathInFolder(m_user_folder, wxString::FromUTF8(UNRECOVERED_PREFIX) + stamp +
                                            (n > 1 ? wxString::Format(wxT("_%d"), n) : wxString()));
        if (wxFileName::Exists(candidate))
            continue;
        if (std::rename(working.fn_str(), candidate.fn_str()) != 0)
            break;
        kept = candidate;
    }
    wxString session = own;
    wxString message = wxString::Format(_("The data of the last session was not recovered: %s."),
                                        m_crash_archive_problem);
    if (!kept.empty()) {
        message << wxT("\n") << _("It is kept as the program left it, in the folder") << wxT("\n") << kept;
    } else {
        // It cannot be moved: it stays where it is, and this session works in a folder of its
        // own; the next start empties "cur_file" again.
        kept = working;
        session = own + wxT("_") + stamp;
        message << wxT("\n") << _("It is kept as the program left it, in the folder") << wxT("\n") << kept << wxT("\n")
                << _("Copy it elsewhere before the program starts again.");
    }
    DocumentTrace(wxT("CPtlDocument: unrecovered working folder kept in ") + kept + wxT("\n"));
    Ui().ShowMessage(message, _("Crash Recovery"));
    return session;
}

bool CPtlDocument::DeleteUserPreferences()
{
    if (Ui().AskYesNoCancel(_("Are you sure you want to set preferences to Factory Defaults?."),
                            _("Set Factory Defaults")) != CUiServices::ANSWER_YES)
        return false;
    if (!IsOwnUserFolder(m_user_folder)) {
        Ui().ShowMessage(_("The preferences folder is not the program's own folder and is not deleted: ") +
                             m_user_folder,
                         _("Set Factory Defaults"));
        return false;
    }
    // Recorded data the folder holds is no preference: the crash archive and the working folders
    // kept after a recovery that did not stand for them stay.
    const auto is_data = [](const wxString& name) {
        return name == wxString::FromUTF8(CRASH_DATA_FILE) || name.StartsWith(wxString::FromUTF8(UNRECOVERED_PREFIX));
    };
    std::vector<wxString> others;
    bool data_kept = false;
    {
        wxLogNull quiet;
        wxDir dir(m_user_folder);
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
             more; more = dir.GetNext(&name)) {
            if (is_data(name))
                data_kept = true;
            else
                others.push_back(PathInFolder(m_user_folder, name));
        }
    }
    if (!data_kept)
        return CDataModule::DeleteDirectory(m_user_folder) == 0;
    bool deleted = true;
    // A file or a link goes as it is, a folder with everything below it.
    for (const wxString& path : others)
        deleted = CDataModule::DeleteDirectory(path) == 0 && deleted;
    return deleted;
}

void CPtlDocument::CreateDefaultSettings()
{
    CBusyScope busy;
    DocumentTrace(wxT("CPtlDocument::CreateDefaultSettings \n"));
    {
        wxLogNull quiet;
        for (const char* name : {CURSET_FILE, OUT_SEQ_FILE, JOURNAL_FILE}) {
            const wxString path = PathInFolder(m_user_folder, name);
            if (wxFileExists(path))
                wxRemoveFile(path);
        }
    }
    m_toolbar_settings = 0;
    Reset();
    m_data_module.SetDefaultSettings();
    m_main_window_view.clear();
    SaveCurrentSettings();
}

void CPtlDocument::OnSettingsChanged()
{
    if (!m_initialized || m_abnormal_end || m_user_folder.empty() || !wxIsMainThread())
        return;
    if (m_settings_save_held > 0 || !m_settings_loaded || (m_data_module.GetRecordingMode() & RECORD_RUNNING)) {
        m_settings_save_pending = true;
        return;
    }
    const int result = SaveCurrentSettings();
    if (result != 0 && !m_settings_failure_told) {
        m_settings_failure_told = true;
        m_data_module.GetUiServices().ShowMessage(SettingsNotWrittenText(result),
                                                  CUiServices::MessageCaption(CUiServices::MESSAGE_WARNING));
    }
}

int CPtlDocument::SaveCurrentSettings()
{
    const wxString path = PathInFolder(m_user_folder, CURSET_FILE);
    m_settings_save_pending = false;
    const int result = SaveFile(path, true, true);
    if (result != 0)
        DocumentTrace(wxT("CPtlDocument::SaveCurrentSettings failed: ") + path);
    else
        m_settings_failure_told = false;
    return result;
}

wxString CPtlDocument::SettingsNotWrittenText(int result) const
{
    const wxString path = PathInFolder(m_user_folder, CURSET_FILE);
    if (result == kDiskFull)
        return wxString::Format(_("The current settings could not be written to %s: its disk is full. Until there is "
                                  "room on that disk, a change of the settings is not kept for the next start."),
                                path);
    wxString why = CDataModule::GetError(result);
    why.Trim();
    return wxString::Format(_("The current settings could not be written to %s (%s). Until it can be written, a "
                              "change of the settings is not kept for the next start."),
                            path, why);
}

void CPtlDocument::SetAbnormalEnd(const wxString& what)
{
    m_abnormal_end = true;
    DocumentTrace(wxT("CPtlDocument: abnormal end: ") + what + wxT("\n"));
}

void CPtlDocument::SaveIfCrashed()
{
    if (!m_crash_marker_read && !m_crashed) {
        m_crash_marker_read = true;
        DocumentTrace(wxT("CPtlDocument::SaveIfCrashed \n"));
    }
}

bool CPtlDocument::IsCrashArchive(const wxString& path) const
{
    if (path.empty() || m_user_folder.empty())
        return false;
    wxFileName given(path);
    wxFileName archive(PathInFolder(m_user_folder, CRASH_DATA_FILE));
    given.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    archive.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return given == archive;
}

wxString CPtlDocument::GetCrashSettingFile() const
{
    return PathInFolder(m_user_folder, CRASH_SETTING_FILE);
}

wxString CPtlDocument::GetCrashLogFile() const
{
    return PathInFolder(m_user_folder, CRASH_INFO_FILE);
}
