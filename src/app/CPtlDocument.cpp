#include "app/CPtlDocument.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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
#include "common/EntryLimits.h"
#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/Progress.h"
#include "common/SafeSave.h"
#include "common/StreamRead.h"
#include "common/ZipArchiveReader.h"

wxString html_print_filename;

namespace {

// The lock whose record the saves of this process go to (the document that holds it set it).
CInstanceLock* g_recording_lock = nullptr;

CNullDocumentDialogs g_null_dialogs;

const char CRASH_INFO_FILE[] = "crash_info.txt";
const char CRASH_SETTING_FILE[] = "crash_setting.tvxset";
const char CRASH_DATA_FILE[] = "crash_data.tvxdata";
const char TRACE_LOG_FILE[] = "tovix.log";
const char HTML_PRINT_FILE[] = "htmlprint.htm";
// The name start of a working folder kept after a crash whose recovery did not stand for it.
const auto& UNRECOVERED_PREFIX = KEPT_BLOCKS_FOLDER_PREFIX;
// The name start of a crash archive that its start did not open.
const char UNOPENED_PREFIX[] = "unopened_crash_data_";

bool IsUnopenedCrashArchiveName(const wxString& name)
{
    const wxFileName given(name);
    return given.GetName().StartsWith(wxString::FromUTF8(UNOPENED_PREFIX)) && given.GetExt() == wxT("tvxdata");
}

// An earlier crash archive moved aside before a new one was written: "crash_data_<date>.tvxdata".
bool IsKeptCrashArchiveName(const wxString& name)
{
    const wxFileName crash(wxString::FromUTF8(CRASH_DATA_FILE));
    const wxFileName given(name);
    return given.GetName().StartsWith(crash.GetName() + wxT("_")) && given.GetExt() == crash.GetExt();
}

bool IsLink(const wxString& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(std::string(path.fn_str()), error));
}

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
    // Its lock goes with it: the saves are no longer recorded there.
    if (m_instance_lock && g_recording_lock == m_instance_lock.get()) {
        SetSafeSaveObserver(nullptr);
        g_recording_lock = nullptr;
    }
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

void CPtlDocument::RemoveTemporariesOfKilledSaves()
{
    // The saves that ran when the last session ended: beside each target, the temporary file of
    // one that was killed (no other program holds this folder now, and a running save's own
    // temporary file is locked). A folder not there now (a disk not plugged in) stays on record.
    for (const wxString& path : m_instance_lock->GetPreviousSaves()) {
        if (!wxDirExists(wxFileName(path).GetPath())) {
            DocumentTrace(wxT("CPtlDocument: the folder of an interrupted save is not there: ") + path + wxT("\n"));
            continue;
        }
        const int removed = RemoveStaleSaveTemporaries(path);
        if (removed > 0)
            DocumentTrace(wxString::Format(wxT("CPtlDocument: %d temporary file(s) of an interrupted save of "), removed) +
                          path + wxT(" removed\n"));
        m_instance_lock->ForgetPreviousSave(path);
    }
}

namespace {

// What the user reads when the lock of `folder` cannot be made (`error` as the lock gave it).
wxString LockProblemText(const wxString& folder, int error)
{
    const wxString lock_file = PathInFolder(folder, CInstanceLock::FileName());
    wxString why;
    wxString what_to_do;
    switch (error) {
    case ELOOP:
    case EINVAL:
        why = wxString::Format(_("its lock file %s is a link or no plain file"), lock_file);
        what_to_do = _("Remove that file (Plotrella makes it anew), then start Plotrella again.");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        why = wxString::Format(_("the folder or its lock file %s cannot be written"), lock_file);
        what_to_do = _("Give your user permission to write to both, then start Plotrella again.");
        break;
    case ENOENT:
    case ENOTDIR:
        why = _("the folder cannot be made");
        what_to_do = _("Make the folder, or free its name, then start Plotrella again.");
        break;
    case ENOSPC:
    case EDQUOT:
        why = wxString::Format(_("its disk is full: there is no room for its lock file %s"), lock_file);
        what_to_do = _("Make room on that disk, then start Plotrella again.");
        break;
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
        why = _("its file system does not lock files");
        what_to_do = _("Keep the user folder on a disk that locks files (XDG_DATA_HOME names the folder that holds "
                       "it), then start Plotrella again.");
        break;
    default:
        why = wxString::FromUTF8(std::strerror(error));
        what_to_do = _("Mend the folder, then start Plotrella again.");
        break;
    }
    wxString text = wxString::Format(_("Plotrella cannot lock its user folder\n%s\n(%s)."), folder, why);
    text << wxT("\n")
         << _("Without the lock a second program on the folder could take this one's recording for a crash and "
              "clear it, so this one ends without touching the folder.")
         << wxT("\n") << what_to_do;
    return text;
}

} // namespace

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
    // One program per user folder: a later start on it reads and writes nothing of it, not even
    // the trace log (whose run marker is the running program's).
    if (!m_instance_lock) {
        auto lock = std::make_unique<CInstanceLock>();
        const CInstanceLock::State state = lock->Acquire(m_user_folder);
        if (state == CInstanceLock::State::HeldElsewhere) {
            m_other_instance = true;
            m_running_instance_pid = lock->GetHolderPid();
            return;
        }
        // Unlocked, this start could not tell a running program's recording from a crash's.
        if (state != CInstanceLock::State::Held) {
            m_lock_problem = LockProblemText(m_user_folder, lock->GetError());
            DocumentTrace(wxT("CPtlDocument: the user folder cannot be locked: ") + m_lock_problem + wxT("\n"));
            return;
        }
        m_previous_session_folder = lock->GetPreviousWorkingFolder();
        lock->SetRequestHandler(m_come_forward);
        lock->Answer();
        m_instance_lock = std::move(lock);
        RemoveTemporariesOfKilledSaves();
        // From now on each save is on record while it runs.
        CInstanceLock* recorder = m_instance_lock.get();
        g_recording_lock = recorder;
        SetSafeSaveObserver([recorder](const wxString& path, bool begins) {
            if (begins)
                recorder->RecordSaveBegins(path);
            else
                recorder->RecordSaveEnded(path);
        });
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
    // The first start of the process sorts out what earlier sessions left; a later one (after a
    // factory reset) starts the session's own working folder afresh.
    const wxString working_folder = m_data_module.GetTempFolder().empty()
                                        ? PrepareWorkingFolders()
                                        : wxFileName(m_data_module.GetTempFolder()).GetFullName();
    m_crash_archive_problem.clear();
    WriteBanner();
    m_data_module.Initialize(m_user_folder, working_folder);
    // The next start learns from it which folder this session worked in.
    m_recorded_working_folder.clear();
    RecordWorkingFolder();
    m_initialized = true;
}

void CPtlDocument::RecordWorkingFolder()
{
    const wxString name = wxFileName(m_data_module.GetTempFolder()).GetFullName();
    if (!m_instance_lock || name.empty() || name == m_recorded_working_folder)
        return;
    if (m_instance_lock->RecordWorkingFolder(name))
        m_recorded_working_folder = name;
}

bool CPtlDocument::AskRunningInstanceToComeForward() const
{
    return m_other_instance && CInstanceLock::AskHolderToComeForward(m_user_folder, m_running_instance_pid,
                                                                       std::chrono::seconds(2));
}

void CPtlDocument::SetComeForwardHandler(std::function<void()> handler)
{
    m_come_forward = std::move(handler);
    if (m_instance_lock)
        m_instance_lock->SetRequestHandler(m_come_forward);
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

    // Quiet (the bug report): the running session's working folder, with nothing asked. At
    // start-up: the working folder of the session that did not end.
    const wxString working = m_data_module.GetTempFolder();
    const wxString folder = quiet ? (working.empty() ? wxString::FromUTF8(CURRENT_TEMP_FILE_FOLDER)
                                                     : wxFileName(working).GetFullName())
                                  : PreviousSessionFolder();
    const CUiServices::Answer answer = quiet ? CUiServices::ANSWER_YES
                                             : Ui().AskYesNoCancel(_("Try to recover Data?"), _("Crash Recovery"));
    // Without a working folder there is nothing to recover.
    if (!wxDirExists(PathInFolder(m_user_folder, folder))) {
        m_crash_data_file.clear();
        return true;
    }
    // Nor in one that holds no recorded data (the session ended before its first recording, or
    // after it began a new file): an archive of it would open as an empty document that passes
    // for the recovered recording, while data kept after an earlier crash waits to be offered.
    // The user who asked for the data is told there is none.
    if (!quiet && !HoldsRecordedData(PathInFolder(m_user_folder, folder))) {
        m_crash_data_file.clear();
        if (answer == CUiServices::ANSWER_YES)
            Ui().ShowMessage(_("The last session left no recorded data in its working folder: there is nothing to recover."),
                             _("Crash Recovery"));
        return true;
    }
    switch (answer) {
    case CUiServices::ANSWER_YES:
        // The archive there may be the only copy of a session recovered earlier and never saved.
        if (!KeepEarlierCrashArchive()) {
            m_crash_data_file.clear();
            m_crash_archive_problem = _("the earlier crash archive could not be moved aside");
            break;
        }
        m_crash_archive_problem = ArchiveWorkingCopy(folder, m_crash_data_file, Ui().GetProgress(),
                                                     _("Collecting Information about the last crash"));
        if (!m_crash_archive_problem.empty())
            m_crash_data_file.clear();
        break;
    case CUiServices::ANSWER_NO:
        // Deleted only when the user knows what goes and says so.
        m_crash_data_file.clear();
        if (!ConfirmDiscardingRecording(PathInFolder(m_user_folder, folder)))
            m_crash_archive_problem = _("its deletion was not confirmed");
        break;
    default:
        // Cancel, Escape and the close box decide nothing: the data stays.
        m_crash_data_file.clear();
        m_crash_archive_problem = _("the recovery was cancelled");
        break;
    }
    return true;
}

namespace {

// Renames `from` to "<stem><date>[_n].tvxdata" in `folder` (no byte copied, so a full disk does
// not stop it); the new path, or empty when it could not be renamed.
wxString RenameWithDate(const wxString& from, const wxString& folder, const wxString& stem)
{
    const wxString stamp = wxDateTime::Now().Format(wxT("%Y-%m-%d_%H-%M-%S"));
    for (int n = 1; n <= 20; ++n) {
        const wxString kept = PathInFolder(folder, stem + stamp + (n > 1 ? wxString::Format(wxT("_%d"), n) : wxString()) +
                                                       wxT(".tvxdata"));
        if (wxFileName::Exists(kept))
            continue;
        if (std::rename(from.fn_str(), kept.fn_str()) != 0)
            break;
        return kept;
    }
    return wxString();
}

} // namespace

bool CPtlDocument::KeepUnopenedCrashArchive()
{
    if (m_crash_data_file.empty() || !wxFileExists(m_crash_data_file))
        return false;
    const wxString kept = RenameWithDate(m_crash_data_file, m_user_folder, wxString::FromUTF8(UNOPENED_PREFIX));
    if (kept.empty())
        return false;
    DocumentTrace(wxT("CPtlDocument: crash archive not opened, kept as ") + kept + wxT("\n"));
    m_crash_data_file.clear();
    m_unopened_kept_this_start = kept;
    Ui().ShowMessage(_("The recovered data was not opened. It is kept in the file") + wxT("\n") + kept + wxT("\n") +
                         _("The program offers it again at its next start."),
                     _("Crash Recovery"));
    return true;
}

void CPtlDocument::CrashArchiveTaken()
{
    if (m_held_for_archive.empty())
        return;
    const wxString folder = m_held_for_archive;
    m_held_for_archive.clear();
    if (!m_data_module.DiscardFolder(folder))
        DocumentTrace(wxT("CPtlDocument: the recovered working folder stays: ") + folder + wxT("\n"));
}

void CPtlDocument::CrashArchiveNotOpened()
{
    if (m_held_for_archive.empty())
        return;
    // It stays excluded from this start's offers: its archive has just failed to open.
    DocumentTrace(wxT("CPtlDocument: the crash archive did not open; the working folder stays: ") +
                  m_held_for_archive + wxT("\n"));
    wxString message = _("The recovered data was not opened.");
    message << wxT("\n") << _("The recording is kept as the program left it, in the folder") << wxT("\n")
            << m_held_for_archive << wxT("\n") << _("The program offers it again at its next start.");
    Ui().ShowMessage(message, _("Crash Recovery"));
}

std::vector<wxString> CPtlDocument::GetUnopenedCrashArchives() const
{
    return KeptInUserFolder(wxString::FromUTF8(UNOPENED_PREFIX) + wxT("*.tvxdata"), wxDIR_FILES,
                            m_unopened_kept_this_start);
}

bool CPtlDocument::OfferUnopenedCrashArchive(const wxString& archive)
{
    const wxString question =
        wxString::Format(_("The data recovered after a crash was not opened then. It is kept in the file\n%s"), archive) +
        wxT("\n\n") + _("Open it now? (No keeps it for a later start.)");
    return Ui().AskYesNo(question, _("Crash Recovery")) == CUiServices::ANSWER_YES;
}

void CPtlDocument::ForgetUnopenedCrashArchive(const wxString& archive)
{
    // Kept as an earlier crash archive is (the document read from it is not saved yet).
    const wxString stem = wxFileName(wxString::FromUTF8(CRASH_DATA_FILE)).GetName() + wxT("_");
    const wxString kept = RenameWithDate(archive, m_user_folder, stem);
    DocumentTrace(wxT("CPtlDocument: ") + archive + wxT(" was opened") +
                  (kept.empty() ? wxString() : wxT(", kept as ") + kept) + wxT("\n"));
}

bool CPtlDocument::KeepEarlierCrashArchive()
{
    const wxString archive = PathInFolder(m_user_folder, CRASH_DATA_FILE);
    if (!wxFileName::Exists(archive))
        return true;
    const wxString stem = wxFileName(wxString::FromUTF8(CRASH_DATA_FILE)).GetName() + wxT("_");
    const wxString kept = RenameWithDate(archive, m_user_folder, stem);
    if (!kept.empty()) {
        DocumentTrace(wxT("CPtlDocument: earlier crash archive kept as ") + kept + wxT("\n"));
        Ui().ShowMessage(_("The crash archive made earlier (which may hold a recovered recording not saved yet) "
                           "is kept as") +
                             wxT("\n") + kept,
                         _("Crash Recovery"));
        return true;
    }
    Ui().ShowMessage(_("The crash archive made earlier could not be moved aside, so it is not replaced:") + wxT("\n") +
                         archive,
                     _("Crash Recovery"));
    return false;
}

wxString CPtlDocument::PreviousSessionFolder() const
{
    const wxString own = wxString::FromUTF8(CURRENT_TEMP_FILE_FOLDER);
    // Only a working folder of the program's own naming is taken from the lock file's record.
    const wxString& recorded = m_previous_session_folder;
    return recorded.StartsWith(own + wxT("_")) && !recorded.Contains(wxT("/")) ? recorded : own;
}

bool CPtlDocument::ConfirmDiscardingRecording(const wxString& folder)
{
    if (!HoldsRecordedData(folder))
        return true;
    const WorkingCopySummary summary = DescribeWorkingCopy(folder);
    const wxString question =
        wxString::Format(_("The data of the last session will be deleted, and this cannot be undone.\nIt holds %s."),
                         WorkingCopyText(summary)) +
        wxT("\n\n") + _("Delete it?");
    return Ui().ConfirmLoss(question, _("Crash Recovery")) == CUiServices::ANSWER_YES;
}

wxString CPtlDocument::ArchiveWorkingCopy(const wxString& relative, const wxString& archive, CProgress* progress,
                                          const wxString& status)
{
    CCancellableSpan span(progress, _("Crash Recovery"));
    ReportStatus(progress, status);
    ReportGauge(progress, 0);
    FolderArchiving archiving;
    archiving.total = FilesBytes(PathInFolder(m_user_folder, relative));
    const bool written = SafeSaveFile(archive, [&](wxOutputStream& out) {
        wxZipOutputStream zip(out);
        if (!ZipDirectory(zip, m_user_folder, relative, progress, archiving) || !ZipSessionSettings(zip, archiving))
            return false;
        return zip.Close() && out.IsOk();
    });
    // Only an archive read back whole stands for the working folder.
    bool whole = false;
    if (written) {
        ReportStatus(progress, _("Checking the recovered data"));
        whole = ArchiveHoldsEntries(archive, archiving.entries,
                                    [&](long long bytes) { return AdvanceArchiving(progress, archiving, bytes); });
    }
    wxString problem;
    if (!whole) {
        if (written)
            wxRemoveFile(archive);
        if (CancelRequested(progress))
            problem = _("the recovery was stopped");
        else if (written)
            problem = _("the crash archive did not read back whole");
        else
            problem = _("the crash archive could not be written (the disk may be full)");
    }
    ReportGauge(progress, -1);
    return problem;
}

bool CPtlDocument::ZipSessionSettings(wxZipOutputStream& zip, FolderArchiving& archiving)
{
    // The entries of the current settings file (written as the settings changed, so the session's
    // last ones), but its journal copy: the journal file of the user folder is the session's own.
    const wxString settings = PathInFolder(m_user_folder, CURSET_FILE);
    if (wxFileExists(settings)) {
        // Each entry is read within its limit and checked at its end (its length, its CRC); of a
        // name stored twice the first is taken.
        CZipArchiveReader in;
        std::vector<std::pair<wxString, std::string>> entries;
        bool readable = in.Open(settings);
        for (const CZipRecord& record : in.Records()) {
            if (!readable)
                break;
            if (record.directory || record.repeated || record.name == wxString::FromUTF8(JOURNAL_FILE))
                continue;
            std::string bytes;
            readable = CZipBoundedEntry::ReadWhole(in, record, GetEntryLimits().settings, bytes);
            entries.emplace_back(record.name, std::move(bytes));
        }
        // A settings file that does not read whole adds nothing: the blocks are recovered all the
        // same.
        if (readable) {
            for (const auto& [name, bytes] : entries) {
                if (!zip.PutNextEntry(name, wxDateTime::Now()))
                    return false;
                zip.Write(bytes.data(), bytes.size());
                if (!zip.IsOk())
                    return false;
                archiving.entries.push_back({name, false, static_cast<long long>(bytes.size())});
            }
        }
    }
    const wxString journal = PathInFolder(m_user_folder, JOURNAL_FILE);
    if (!wxFileExists(journal))
        return true;
    wxLogNull quiet;
    wxFFileInputStream in(journal, wxT("rb"));
    if (!in.IsOk())
        return true;
    if (!zip.PutNextEntry(wxString::FromUTF8(JOURNAL_FILE), wxDateTime::Now()))
        return false;
    long long copied = 0;
    bool ok = true;
    streamread::ReadPieces(in, [&](const char* data, std::size_t size) {
        zip.Write(data, size);
        ok = zip.IsOk() && zip.LastWrite() == size;
        copied += static_cast<long long>(size);
        return ok;
    });
    if (!ok || !in.Eof())
        return false;
    archiving.entries.push_back({wxString::FromUTF8(JOURNAL_FILE), false, copied});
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
        // Stored, not deflated: the archive is read back and opened at once, so deflating a
        // recording costs time for nothing, and a recording killed before it counted its rows
        // declares none, so a reader holds its samples to a ratio of inflated to compressed
        // bytes that flat channels (a thousand times) pass. The room a recovery asks for is
        // twice the folder's size already.
        entry->SetMethod(wxZIP_METHOD_STORE);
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

wxString CPtlDocument::PrepareWorkingFolders()
{
    const wxString own = wxString::FromUTF8(CURRENT_TEMP_FILE_FOLDER);
    const wxString previous = PreviousSessionFolder();
    const auto exists = [this](const wxString& name) { return wxDirExists(PathInFolder(m_user_folder, name)); };
    const auto unmovable = [this](const wxString& name) {
        return std::find(m_unmovable_folders.begin(), m_unmovable_folders.end(), PathInFolder(m_user_folder, name)) !=
               m_unmovable_folders.end();
    };
    const auto discard = [this, &unmovable](const wxString& name) {
        const wxString path = PathInFolder(m_user_folder, name);
        // Recorded data that could not be moved aside at this start stays where it is.
        if (unmovable(name))
            return;
        // One that cannot be removed stays; a later start removes it.
        if (!m_data_module.DiscardFolder(path))
            (void)CDataModule::DeleteDirectory(path);
    };
    // A folder whose recovery did not stand for it stays when it holds recorded data.
    const bool keep_previous = !m_crash_archive_problem.empty() && exists(previous) &&
                               HoldsRecordedData(PathInFolder(m_user_folder, previous));
    // One whose crash archive this start made stays aside until the archive is opened or kept;
    // one that cannot be moved is cleared, and the archive alone stands for it.
    m_held_for_archive.clear();
    if (!keep_previous && !m_crash_data_file.empty() && exists(previous) && !unmovable(previous) &&
        HoldsRecordedData(PathInFolder(m_user_folder, previous)))
        m_held_for_archive = MoveAsideUnrecovered(previous);
    if (!m_held_for_archive.empty())
        DocumentTrace(wxT("CPtlDocument: the recovered working folder stays until its archive is taken: ") +
                      m_held_for_archive + wxT("\n"));
    bool own_taken = false;
    if (previous == own) {
        // Otherwise the data module's start clears it.
        if (keep_previous)
            own_taken = !KeepUnrecoveredFolder(own, true);
        else
            own_taken = unmovable(own);
    } else {
        if (keep_previous)
            KeepUnrecoveredFolder(previous, true);
        else if (exists(previous))
            discard(previous);
        // "cur_file" beside a session of another name holds data kept earlier that could not be
        // moved then.
        if (exists(own) && HoldsRecordedData(PathInFolder(m_user_folder, own)))
            own_taken = !KeepUnrecoveredFolder(own, false);
    }
    // Working folders of sessions before the last one: they go, but one that holds recorded data
    // (a session whose record was lost) is kept, to be offered.
    std::vector<wxString> others;
    {
        wxLogNull quiet;
        wxDir dir(m_user_folder);
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, own + wxT("_*"), wxDIR_DIRS); more; more = dir.GetNext(&name))
            if (name != previous && !IsLink(PathInFolder(m_user_folder, name)))
                others.push_back(name);
    }
    for (const wxString& name : others) {
        // One that cannot be moved stays as it is, and is offered under its own name.
        if (unmovable(name))
            continue;
        if (HoldsRecordedData(PathInFolder(m_user_folder, name)))
            KeepUnrecoveredFolder(name, false);
        else
            discard(name);
    }
    if (!own_taken)
        return own;
    // "cur_file" holds data that stays: this session works in a folder of its own.
    return own + wxT("_") + wxDateTime::Now().Format(wxT("%Y-%m-%d_%H-%M-%S"));
}

wxString CPtlDocument::MoveAsideUnrecovered(const wxString& name) const
{
    const wxString working = PathInFolder(m_user_folder, name);
    const wxString stamp = wxDateTime::Now().Format(wxT("%Y-%m-%d_%H-%M-%S"));
    // Renamed inside the user folder: no byte is copied, so a full disk does not stop it.
    for (int n = 1; n <= 20; ++n) {
        const wxString candidate =
            PathInFolder(m_user_folder, wxString::FromUTF8(UNRECOVERED_PREFIX) + stamp +
                                            (n > 1 ? wxString::Format(wxT("_%d"), n) : wxString()));
        if (wxFileName::Exists(candidate))
            continue;
        if (std::rename(working.fn_str(), candidate.fn_str()) != 0)
            break;
        return candidate;
    }
    return wxString();
}

bool CPtlDocument::KeepUnrecoveredFolder(const wxString& name, bool tell)
{
    const wxString working = PathInFolder(m_user_folder, name);
    const wxString kept = MoveAsideUnrecovered(name);
    DocumentTrace(wxT("CPtlDocument: unrecovered working folder kept in ") + (kept.empty() ? working : kept) +
                  wxT("\n"));
    if (!tell) {
        if (kept.empty() &&
            std::find(m_unmovable_folders.begin(), m_unmovable_folders.end(), working) == m_unmovable_folders.end())
            m_unmovable_folders.push_back(working);
        return !kept.empty();
    }
    m_kept_this_start = kept;
    // It cannot be moved: it stays where it is, under its own name, which no session takes.
    wxString message = wxString::Format(_("The data of the last session was not recovered: %s."),
                                        m_crash_archive_problem);
    message << wxT("\n") << _("It is kept as the program left it, in the folder") << wxT("\n")
            << (kept.empty() ? working : kept) << wxT("\n") << _("The program offers it again at its next start.");
    Ui().ShowMessage(message, _("Crash Recovery"));
    return !kept.empty();
}

std::vector<wxString> CPtlDocument::KeptInUserFolder(const wxString& pattern, int flags,
                                                    const wxString& kept_this_start) const
{
    std::vector<wxString> names;
    {
        wxLogNull quiet;
        wxDir dir(m_user_folder);
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, pattern, flags); more; more = dir.GetNext(&name))
            names.push_back(name);
    }
    // The date in the name orders them.
    std::sort(names.begin(), names.end());
    std::vector<wxString> kept;
    for (const wxString& name : names) {
        const wxString path = PathInFolder(m_user_folder, name);
        if (path != kept_this_start && !IsLink(path))
            kept.push_back(path);
    }
    return kept;
}

std::vector<wxString> CPtlDocument::GetKeptFolders() const
{
    std::vector<wxString> kept =
        KeptInUserFolder(wxString::FromUTF8(UNRECOVERED_PREFIX) + wxT("*"), wxDIR_DIRS, m_kept_this_start);
    // The one this start's crash archive was made of is offered by the archive.
    std::erase(kept, m_held_for_archive);
    const wxString working = m_data_module.GetTempFolder();
    for (const wxString& folder : m_unmovable_folders)
        if (folder != working && wxDirExists(folder) && HoldsRecordedData(folder))
            kept.push_back(folder);
    return kept;
}

wxString CPtlDocument::OfferKeptFolder(const wxString& folder)
{
    const WorkingCopySummary summary = DescribeWorkingCopy(folder);
    // Archived, then read into the working folder: room for it twice, beyond the disk's reserve.
    const long long room = WorkingFolderRoom(m_user_folder);
    const bool fits = room < 0 || room >= 2 * summary.bytes;
    if (!fits)
        DocumentTrace(wxT("CPtlDocument: no room on the disk to recover ") + folder + wxT("\n"));
    // It is never deleted unasked: each start says where it is and what may become of it.
    enum Action { Recover, Keep, Delete };
    std::vector<Action> actions;
    wxArrayString choices;
    if (fits) {
        actions.push_back(Recover);
        choices.Add(_("Recover it now"));
    }
    actions.insert(actions.end(), {Keep, Delete});
    choices.Add(_("Keep it for a later start"));
    choices.Add(_("Delete it"));
    wxString text =
        wxString::Format(_("The data of an earlier session was kept after a crash, in the folder\n%s\nIt holds %s."),
                         folder, WorkingCopyText(summary)) +
        wxT("\n\n");
    if (!fits)
        text << _("The disk has not room enough to recover it now (twice its size): make room, and the program offers "
                  "it again at its next start.")
             << wxT("\n");
    text << _("What should become of it?");
    // No choice (Cancel, Escape, the close box) keeps it, as Keep does.
    const int choice = Ui().ChooseOne(text, _("Crash Recovery"), choices, 0);
    const Action action =
        choice >= 0 && choice < static_cast<int>(actions.size()) ? actions[static_cast<size_t>(choice)] : Keep;
    if (action == Delete) {
        // Deleted only when the user says so once more, knowing what goes.
        const wxString question =
            wxString::Format(_("The data kept in the folder\n%s\nwill be deleted, and this cannot be undone.\nIt "
                               "holds %s."),
                             folder, WorkingCopyText(summary)) +
            wxT("\n\n") + _("Delete it?");
        if (Ui().ConfirmLoss(question, _("Crash Recovery")) == CUiServices::ANSWER_YES) {
            DocumentTrace(wxT("CPtlDocument: kept folder deleted as the user asked: ") + folder + wxT("\n"));
            ForgetKeptFolder(folder);
        }
        return wxString();
    }
    if (action != Recover)
        return wxString();
    // Beside it, under a name that marks it as recovered data (also for a folder that kept the
    // name of its session).
    const wxString name = wxFileName(folder).GetFullName();
    const wxString prefix = wxString::FromUTF8(UNRECOVERED_PREFIX);
    const wxString archive =
        PathInFolder(m_user_folder, (name.StartsWith(prefix) ? name : prefix + name) + wxT(".tvxdata"));
    const wxString problem = ArchiveWorkingCopy(wxFileName(folder).GetFullName(), archive, Ui().GetProgress(),
                                                _("Collecting the data kept after a crash"));
    if (problem.empty())
        return archive;
    Ui().ShowMessage(wxString::Format(_("The data kept in the folder\n%s\nwas not recovered: %s. It stays where it is."),
                                      folder, problem),
                     _("Crash Recovery"));
    return wxString();
}

void CPtlDocument::ForgetKeptFolder(const wxString& folder)
{
    if (m_data_module.DiscardFolder(folder) || CDataModule::DeleteDirectory(folder) == 0)
        return;
    // What stays of it is offered again at the next start, as long as it holds a recording.
    DocumentTrace(wxT("CPtlDocument: the kept folder could not be deleted wholly: ") + folder + wxT("\n"));
    Ui().ShowMessage(wxString::Format(_("The folder\n%s\ncould not be deleted wholly; what stays of it is where it was."),
                                      folder),
                     _("Crash Recovery"));
}

bool CPtlDocument::DeleteUserPreferences()
{
    if (Ui().ConfirmLoss(_("Are you sure you want to set preferences to Factory Defaults?."), _("Set Factory Defaults")) !=
        CUiServices::ANSWER_YES)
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
        return name == wxString::FromUTF8(CRASH_DATA_FILE) || IsKeptCrashArchiveName(name) ||
               IsUnopenedCrashArchiveName(name) || name.StartsWith(wxString::FromUTF8(UNRECOVERED_PREFIX));
    };
    // The lock of the running program stays too: a later start must still find it held.
    const auto is_lock = [](const wxString& name) { return name == wxString::FromUTF8(CInstanceLock::FileName()); };
    // Before this session has a working folder (the reset at start), those of earlier sessions
    // that hold a recording are data as well: they are kept aside, as after a crash.
    const wxString own = wxString::FromUTF8(CURRENT_TEMP_FILE_FOLDER);
    const bool starting = m_data_module.GetTempFolder().empty();
    const auto is_earlier_recording = [&](const wxString& name) {
        if (!starting || !(name == own || name.StartsWith(own + wxT("_"))) ||
            !HoldsRecordedData(PathInFolder(m_user_folder, name)))
            return false;
        // One that cannot be moved stays under its name, and is offered all the same.
        KeepUnrecoveredFolder(name, false);
        return true;
    };
    std::vector<wxString> names;
    {
        wxLogNull quiet;
        wxDir dir(m_user_folder);
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
             more; more = dir.GetNext(&name))
            names.push_back(name);
    }
    std::vector<wxString> others;
    bool data_kept = false;
    for (const wxString& name : names) {
        if (is_data(name) || is_earlier_recording(name) ||
            (is_lock(name) && m_instance_lock && m_instance_lock->GetState() == CInstanceLock::State::Held))
            data_kept = true;
        else
            others.push_back(PathInFolder(m_user_folder, name));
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

void CPtlDocument::EndAfterFactoryReset()
{
    m_abnormal_end = true;
    SetTraceLogPath(wxString());
    m_data_module.LeaveUserFolderAlone();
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
    if (given == archive)
        return true;
    // The archive of a kept folder, beside it, or an earlier crash archive moved aside.
    return given.GetPath() == archive.GetPath() &&
           (IsKeptCrashArchiveName(given.GetFullName()) || IsUnopenedCrashArchiveName(given.GetFullName()) ||
            (given.GetName().StartsWith(wxString::FromUTF8(UNRECOVERED_PREFIX)) && given.GetExt() == wxT("tvxdata")));
}

wxString CPtlDocument::GetCrashSettingFile() const
{
    return PathInFolder(m_user_folder, CRASH_SETTING_FILE);
}

wxString CPtlDocument::GetCrashLogFile() const
{
    return PathInFolder(m_user_folder, CRASH_INFO_FILE);
}
