// Saving and loading the document's archives through the data module's archive procedures: the
// document hands over its view header values, its views, its reset and its view rebuild.
#include "app/CPtlDocument.h"

#include <algorithm>
#include <iterator>
#include <new>

#include <sys/stat.h>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "app/DocumentTrace.h"
#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "datamodule/DataFileArchive.h"

// The document's side of the archive procedures, alive for one save or load.
class CDocumentArchiveSide : public CDocumentFileSide
{
public:
    explicit CDocumentArchiveSide(CPtlDocument& document) : m_document(document), m_shown(WindowValues::Of(document))
    {
        Collect();
    }

    CViewHeader& GetViewHeader() override { return m_header; }
    std::vector<CMainWinChView>& GetViews() override { return m_document.m_main_window_view; }
    void Reset() override
    {
        try {
            m_document.Reset();
            m_document.m_data_module.Reset();
            DocumentTrace(wxT("CPtlDocument::LoadFile: Reset \n"));
            Collect();
        } catch (const std::bad_alloc&) {
            // The windows show what they showed; the data module is partly reset.
            m_shown.Into(m_document);
            m_step = Step::ResetFailed;
            throw;
        }
        m_step = Step::Reset;
    }
    void OnAcquisitionSettingsChanged() override
    {
        DocumentTrace(wxT("CPtlDocument::LoadFile: zip read \n"));
        Apply();
        m_document.OnAcquisitionSettingsChanged();
        DocumentTrace(wxT("CPtlDocument::LoadFile: OnAcquisitionSettingsChanged \n"));
        m_step = Step::SettingsApplied;
    }

    // A load that failed: a document that was put back is shown as it was, a reset that memory
    // cut short is done once more, and the user is told the document is empty.
    void AfterFailedLoad(const wxString& path)
    {
        switch (m_step) {
        case Step::Untouched:
            break;
        case Step::SettingsApplied:
            // The open document was put back after the file had begun to replace it; the values
            // no file carries went with the reset.
            m_shown.Into(m_document);
            break;
        case Step::Reset:
            // Emptied, and said so: the windows show an empty document.
            break;
        case Step::ResetFailed:
            try {
                m_document.Reset();
                m_document.m_data_module.Reset();
                m_document.m_data_module.SetCurrentFilename(wxString());
                m_step = Step::Reset;
                wxLogMessage(_("%s: there is not enough memory to open it; the document is empty."),
                             wxFileName(path).GetFullName());
            } catch (const std::bad_alloc&) {
                m_shown.Into(m_document);
            }
            break;
        }
    }

    // The document's values into the header and the data module (before a save).
    void Collect()
    {
        CPtlDocument& d = m_document;
        m_header.m_toolbar_settings = d.m_toolbar_settings;
        m_header.m_voltmeter_panel_size = static_cast<unsigned>(d.m_voltmeter_panel_size);
        m_header.m_spiro_cal_export = d.m_spiro_cal_export;
        m_header.m_ecg_cal_export = d.m_ecg_cal_export;
        m_header.m_bp_cal_export = d.m_bp_cal_export;
        m_header.m_peak_cal_export = d.m_peak_cal_export;
        m_header.m_current_sequence_index = static_cast<unsigned>(d.m_current_sequence_index);
        m_header.m_current_view = static_cast<unsigned>(d.m_current_view);
        m_header.m_time_mode = d.m_data_module.GetTimeMode();
        d.m_data_module.m_display_start = d.m_display_start;
        d.m_data_module.m_selection_length = d.m_display_length;
        d.m_data_module.m_import_parameters = d.m_import_parameters;
    }

    // What was read back into the document (after a load).
    void Apply()
    {
        CPtlDocument& d = m_document;
        d.m_toolbar_settings = m_header.m_toolbar_settings;
        d.m_voltmeter_panel_size = static_cast<int>(m_header.m_voltmeter_panel_size);
        d.m_spiro_cal_export = m_header.m_spiro_cal_export;
        d.m_ecg_cal_export = m_header.m_ecg_cal_export;
        d.m_bp_cal_export = m_header.m_bp_cal_export;
        d.m_peak_cal_export = m_header.m_peak_cal_export;
        d.m_current_sequence_index = static_cast<int>(m_header.m_current_sequence_index);
        d.m_current_view = static_cast<int>(m_header.m_current_view);
        d.m_data_module.SetTimeMode(m_header.m_time_mode);
        d.m_display_start = d.m_data_module.m_display_start;
        d.m_undo_display_start = d.m_data_module.m_undo_display_start;
        d.m_display_length = d.m_data_module.GetDisplayTime();
        d.m_import_parameters = d.m_data_module.m_import_parameters;
    }

private:
    // The values of the document's windows that no file carries, and those a file sets, as they
    // were before the load (plain values: taking them allocates nothing).
    struct WindowValues
    {
        double display_start, display_length, undo_start, undo_length, preferred_length;
        float display_rate;
        double scope[4];
        int journal_channel, scroll_position, sweep, sequence, view, voltmeter;
        unsigned toolbar, spiro, ecg, bp, peak;

        static WindowValues Of(const CPtlDocument& d)
        {
            return {d.m_display_start,
                    d.m_display_length,
                    d.m_undo_display_start,
                    d.m_undo_display_length,
                    d.m_preferred_display_length,
                    d.m_display_rate,
                    {d.m_scope_display[0], d.m_scope_display[1], d.m_scope_display[2], d.m_scope_display[3]},
                    d.m_journal_channel,
                    d.m_scroll_position,
                    d.m_current_sweep_index,
                    d.m_current_sequence_index,
                    d.m_current_view,
                    d.m_voltmeter_panel_size,
                    d.m_toolbar_settings,
                    d.m_spiro_cal_export,
                    d.m_ecg_cal_export,
                    d.m_bp_cal_export,
                    d.m_peak_cal_export};
        }
        void Into(CPtlDocument& d) const
        {
            d.m_display_start = display_start;
            d.m_display_length = display_length;
            d.m_undo_display_start = undo_start;
            d.m_undo_display_length = undo_length;
            d.m_preferred_display_length = preferred_length;
            d.m_display_rate = display_rate;
            std::copy(std::begin(scope), std::end(scope), std::begin(d.m_scope_display));
            d.m_journal_channel = journal_channel;
            d.m_scroll_position = scroll_position;
            d.m_current_sweep_index = sweep;
            d.m_current_sequence_index = sequence;
            d.m_current_view = view;
            d.m_voltmeter_panel_size = voltmeter;
            d.m_toolbar_settings = toolbar;
            d.m_spiro_cal_export = spiro;
            d.m_ecg_cal_export = ecg;
            d.m_bp_cal_export = bp;
            d.m_peak_cal_export = peak;
        }
    };
    // How far the load got with the document: not reset yet, reset, a reset that memory cut
    // short, the settings of what it holds now applied.
    enum class Step { Untouched, Reset, ResetFailed, SettingsApplied };

    CPtlDocument& m_document;
    CViewHeader m_header;
    const WindowValues m_shown;
    Step m_step = Step::Untouched;
};

namespace {

// Holds the writing of the current settings file while the document is loaded or saved; the
// change that came meanwhile is written when the outermost one ends.
class CSettingsSaveHold
{
public:
    CSettingsSaveHold(CPtlDocument& document, int& depth) : m_document(document), m_depth(depth) { ++m_depth; }
    ~CSettingsSaveHold()
    {
        if (--m_depth == 0)
            m_document.OnSettingsHoldEnded();
    }
    CSettingsSaveHold(const CSettingsSaveHold&) = delete;
    CSettingsSaveHold& operator=(const CSettingsSaveHold&) = delete;

private:
    CPtlDocument& m_document;
    int& m_depth;
};

} // namespace

void CPtlDocument::OnSettingsHoldEnded()
{
    if (m_settings_save_pending)
        OnSettingsChanged();
}

namespace {

// What tells a change of the file at `path` by another program; false when there is no file.
template <class Identity> bool IdentityOf(const wxString& path, Identity& identity)
{
    struct stat status {};
    if (::stat(path.fn_str(), &status) != 0)
        return false;
    identity.device = static_cast<unsigned long long>(status.st_dev);
    identity.inode = static_cast<unsigned long long>(status.st_ino);
    identity.size = static_cast<long long>(status.st_size);
    identity.changed_s = static_cast<long long>(status.st_mtim.tv_sec);
    identity.changed_ns = static_cast<long long>(status.st_mtim.tv_nsec);
    return true;
}

} // namespace

void CPtlDocument::NoteKnownFile(const wxString& path) noexcept
{
    try {
        FileIdentity identity;
        if (!IdentityOf(path, identity)) {
            m_known_file.clear();
            return;
        }
        m_known_file = path;
        m_known_identity = identity;
    } catch (const std::bad_alloc&) {
        m_known_file.clear();
    }
}

bool CPtlDocument::ChangedElsewhere(const wxString& path) const
{
    FileIdentity identity;
    return !m_known_file.empty() && path == m_known_file && IdentityOf(path, identity) &&
           !(identity == m_known_identity);
}

int CPtlDocument::SaveFile(const wxString& path, bool settings_only, bool with_sequences)
{
    CSettingsSaveHold hold(*this, m_settings_save_held);
    try {
        if (!settings_only && ChangedElsewhere(path)) {
            const wxString question =
                wxString::Format(_("%s was changed by another program after this program opened or saved it."), path) +
                wxT("\n\n") + _("Save over it? What the other program wrote is then lost. No leaves the file as it is.");
            if (Ui().ConfirmLoss(question, _("Save")) != CUiServices::ANSWER_YES)
                return kChangedElsewhere;
        }
    } catch (const std::bad_alloc&) {
        // Neither looked at nor asked: the file stays as it is.
        return kFileWriteError;
    }
    CDocumentArchiveSide side(*this);
    const int result = SaveDataFile(m_data_module, side, path, settings_only, with_sequences);
    if (result == 0 && !settings_only)
        NoteKnownFile(path);
    return result;
}

int CPtlDocument::SaveSelection(const wxString& path)
{
    CDocumentArchiveSide side(*this);
    return SaveSelectionFile(m_data_module, side, path);
}

int CPtlDocument::SaveOutputSeqFile(const wxString& path)
{
    return ::SaveOutputSeqFile(m_data_module, path);
}

int CPtlDocument::LoadOutputSeqFile(const wxString& path)
{
    return ::LoadOutputSeqFile(m_data_module, path);
}

int CPtlDocument::LoadFile(const wxString& path, bool& checksum_mismatch, bool load_journal, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    // A file that cannot be opened changes nothing and is reported by the caller alone.
    {
        wxLogNull quiet;
        wxFFile file(path, wxT("rb"));
        if (!file.IsOpened()) {
            checksum_mismatch = false;
            return 16;
        }
    }
    // What the end of a whole load needs to know of the path is asked before the load: memory
    // that runs out after it must not leave the document loaded but half noted (or the open
    // reported as failed while the file is open).
    bool settings_file = false, crash_archive = false;
    try {
        settings_file = path == PathInFolder(m_user_folder, wxString::FromUTF8(CURSET_FILE));
        crash_archive = IsCrashArchive(path);
    } catch (const std::bad_alloc&) {
        checksum_mismatch = false;
        wxLogMessage(_("%s: there is not enough memory to open it"), wxFileName(path).GetFullName());
        return 16;
    }
    CSettingsSaveHold hold(*this, m_settings_save_held);
    CDocumentArchiveSide side(*this);
    const int result = LoadDataFile(m_data_module, side, path, load_journal, &checksum_mismatch, cancelled);
    if (result != 0) {
        side.AfterFailedLoad(path);
        return result;
    }
    // The settings are the file's now: the current settings file follows when the load ends.
    m_settings_loaded = true;
    if (settings_file || crash_archive)
        m_known_file.clear();
    else
        NoteKnownFile(path);
    if (!settings_file)
        m_settings_save_pending = true;
    // Recovered data is kept nowhere yet: the archive it came from is no file of the user's (the
    // next recovery moves it aside), so it is not a recent file, and leaving it asks to save.
    if (crash_archive) {
        m_data_module.SetFileChanged();
        try {
            m_data_module.RemoveFromFileHistory(path);
        } catch (const std::bad_alloc&) {
            // Left among the recent files: opening it from there reads it again.
        }
    }
    try {
        DocumentTrace(wxT("CPtlDocument::LoadFile: exit \n"));
    } catch (const std::bad_alloc&) {
        // A trace line is no part of the document.
    }
    return result;
}

int CPtlDocument::NewFile(bool save_current)
{
    const wxString path = PathInFolder(m_user_folder, wxString::FromUTF8(CURSET_FILE));
    DocumentTrace(wxT("CPtlDocument::NewFile:") + path + wxT(" \n"));
    CSettingsSaveHold hold(*this, m_settings_save_held);
    if (save_current || !wxFileExists(path))
        SaveFile(path, true, true);
    m_data_module.OnNewFile();
    RecordWorkingFolder();
    m_known_file.clear();
    DocumentTrace(wxT("CPtlDocument::NewFile: m_data_module.OnNewFile \n"));
    bool mismatch = false;
    int result = LoadFile(path, mismatch, false);
    DocumentTrace(wxString::Format(wxT("CPtlDocument::NewFile:LoadFile: Err%d \n"), result));
    if (result != 0) {
        SaveFile(path, true, true);
        m_data_module.OnNewFile();
        RecordWorkingFolder();
        result = LoadFile(path, mismatch, false);
    }
    // A new document has no samples and is shown from its start, whatever window the settings
    // file remembers (those written before kept the last shown one).
    m_display_start = m_undo_display_start = 0.0;
    m_data_module.m_display_start = m_data_module.m_undo_display_start = 0.0;
    m_settings_loaded = true;
    return result;
}
