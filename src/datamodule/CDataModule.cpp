// The data module's lifecycle, its messages and the block-list bookkeeping.
#include "datamodule/CDataModule.h"

#include "common/Events.h"
#include "common/FileNames.h"
#include "common/FolderEntries.h"
#include "common/SafeSave.h"
#include "common/TraceLog.h"
#include "model/ViewsSections.h"

#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <string>

#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/thread.h>
#include <wx/wfstream.h>

CDataModule* pDataModule = nullptr;

CDataModule::CDataModule()
{
    m_current_setting_list = wxT("Settings/default.tvxgrp");
    Reset();
}

CDataModule::CDataModule(const CDataModule& /*other*/) : CDataModule() {}

CDataModule& CDataModule::operator=(const CDataModule& other)
{
    if (this == &other)
        return *this;
    m_thread = nullptr;
    Reset();
    return *this;
}

CDataModule::~CDataModule()
{
    // A run still going ends here: its threads are joined before the module goes.
    EndSweepWaiter();
    if (m_thread) {
        EndRecordingThread();
        m_acquisition_module.Stop();
    }
    // Only the module that ran Initialize owns the files of the user data folder.
    if (m_initialized) {
        WriteOutSeqFile();
        WritePreferencesFile();
    }
    if (pDataModule == this)
        pDataModule = nullptr;
    // The display model must not keep pointers into this module.
    if (CDisplayChannel::p_mark_vector == &m_mark_container)
        CDisplayChannel::p_mark_vector = nullptr;
    if (CDisplayChannel::p_display_settings == &m_display_settings)
        CDisplayChannel::p_display_settings = nullptr;
    if (CDisplayChannel::p_awin_fn_struct_vector == &m_awin_fn_map)
        CDisplayChannel::p_awin_fn_struct_vector = nullptr;
}

int CDataModule::Initialize(const wxString& user_folder, const wxString& working_folder)
{
    WriteTraceLine(wxT("CDataModule::Initialize ") + user_folder);
    pDataModule = this;
    m_user_folder = user_folder;
    if (!wxDirExists(m_user_folder) && !wxFileName::Mkdir(m_user_folder, 0777, wxPATH_MKDIR_FULL)) {
        wxLogError(wxT("%s%s"), _("Error: Creating Directory:"), m_user_folder);
        return 43;
    }
    if (!wxFileName::IsDirWritable(m_user_folder))
        wxLogError(wxT("%s%s%s"), _("Error: Premissions to write to the folder: "), m_user_folder, _(" required \n"));

    m_temp_folder = PathInFolder(m_user_folder, working_folder.empty() ? wxString::FromUTF8(CURRENT_TEMP_FILE_FOLDER)
                                                                       : working_folder);
    // What an earlier session left goes in the background: the start does not wait for it.
    m_sweeper.SweepLeftovers(m_user_folder);
    // What stays of a folder that cannot be removed stays in place (the start kept aside what
    // held a recording).
    if (!StartEmptyWorkingFolder()) {
        wxLogError(wxT("%s%s"), _("Error: Creating Directory:"), m_temp_folder);
        return 43;
    }

    ReadPreferencesFile();
    // Saves killed midway (a crash, a power cut) left their temporary files in the folders this
    // program saves to: its own, those of the recent files (a new file saved beside them too)
    // and the folders the user keeps settings in. No save runs yet, so every one of them that no
    // other program instance holds is debris.
    std::set<wxString> folders{m_user_folder};
    for (const wxString& known : m_file_history)
        folders.insert(wxFileName(known).GetPath());
    for (const wxString& folder : m_path_array)
        folders.insert(folder);
    folders.insert(m_last_setting_path);
    for (const wxString& folder : folders)
        RemoveStaleSaveTemporariesIn(folder);
    const wxString out_seq = GetOutSeqPath();
    if (wxFileExists(out_seq)) {
        wxFFileInputStream in(out_seq, wxT("rb"));
        if (in.IsOk())
            ReadSequenceFile(in);
    }
    m_data_folder = wxStandardPaths::Get().GetLocalDataDir() + wxFILE_SEP_PATH;
    m_initialized = true;
    return 0;
}

namespace {

// The content of the preferences file: the display settings section, then the user paths section.
std::string PreferencesText(const CDisplaySettings& display, const std::function<void(wxOutputStream&)>& paths)
{
    wxMemoryOutputStream out;
    display.WriteFile(out);
    paths(out);
    std::string text(static_cast<size_t>(out.GetLength()), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
}

} // namespace

void CDataModule::ReadPreferencesFile()
{
    const wxString path = PathInFolder(m_user_folder, wxString::FromUTF8(CONFIG_FILE));
    if (!wxFileExists(path))
        return;
    wxFFileInputStream in(path, wxT("rb"));
    if (!in.IsOk())
        return;
    m_display_settings.ReadFile(in);
    LoadPaths(in);
    m_preferences_written = PreferencesText(m_display_settings, [this](wxOutputStream& out) { SavePaths(out); });
}

bool CDataModule::WritePreferencesFile()
{
    if (m_user_folder.empty())
        return false;
    const wxString path = PathInFolder(m_user_folder, wxString::FromUTF8(CONFIG_FILE));
    const std::string text = PreferencesText(m_display_settings, [this](wxOutputStream& out) { SavePaths(out); });
    const bool written = SafeSaveFile(path, [&text](wxOutputStream& out) {
        out.Write(text.data(), text.size());
        return out.LastWrite() == text.size();
    });
    if (written)
        m_preferences_written = text;
    return written;
}

void CDataModule::OnPreferencesChanged()
{
    if (!m_initialized || !wxIsMainThread())
        return;
    // Writing the preferences is a side effect of the change that called: memory that runs out
    // here fails neither that change nor a save that brought it (the file is written again at the
    // next change, or at exit).
    try {
        if (PreferencesText(m_display_settings, [this](wxOutputStream& out) { SavePaths(out); }) == m_preferences_written)
            return;
        if (!WritePreferencesFile())
            WriteTraceLine(wxT("CDataModule: the preferences file could not be written"));
    } catch (const std::bad_alloc&) {
        WriteTraceLine(wxT("CDataModule: the preferences file could not be written: out of memory"));
    }
}

bool CDataModule::WriteOutSeqFile()
{
    if (m_user_folder.empty())
        return false;
    return SafeSaveFile(GetOutSeqPath(), [this](wxOutputStream& out) { return WriteSequenceFile(out) == 0; });
}

void CDataModule::OnSequencesChanged()
{
    if (!m_initialized || !wxIsMainThread() || m_user_folder.empty())
        return;
    // Like the preferences, a side effect of the change that called: memory that runs out fails
    // neither that change nor the caller (the next change, or the exit, writes the file).
    try {
        wxMemoryOutputStream text;
        if (WriteSequenceFile(text) != 0)
            return;
        std::string now(static_cast<size_t>(text.GetLength()), '\0');
        text.CopyTo(now.data(), now.size());
        // The file on the disk is the one to compare with: loading a file writes it too.
        const wxString path = GetOutSeqPath();
        if (wxFileExists(path)) {
            wxFFile file(path, wxT("rb"));
            if (file.IsOpened() && file.Length() == static_cast<wxFileOffset>(now.size())) {
                std::string stored(now.size(), '\0');
                if (file.Read(stored.data(), stored.size()) == stored.size() && stored == now)
                    return;
            }
        }
        const bool written = SafeSaveFile(path, [&now](wxOutputStream& out) {
            out.Write(now.data(), now.size());
            return out.LastWrite() == now.size();
        });
        if (!written)
            WriteTraceLine(wxT("CDataModule: the output-sequence file could not be written"));
    } catch (const std::bad_alloc&) {
        WriteTraceLine(wxT("CDataModule: the output-sequence file could not be written: out of memory"));
    }
}

wxString CDataModule::GetOutSeqPath() const
{
    return PathInFolder(m_user_folder, wxString::FromUTF8(OUT_SEQ_FILE));
}

CTvxOnlineCalcData* CDataModule::OnlineRecord(int k)
{
    CTvxOnlineCalcData* records[NUM_ONLINE_CALC_KINDS] = {&m_pvloop_data, &m_bp_data, &m_mb_data, &m_mc_data,
                                                          &m_osb_data};
    return records[k];
}

void CDataModule::Reset()
{
    CDisplayChannel::CReplacement replacing;
    WriteTraceLine(wxT("CDataModule::Reset start"));
    m_saved_cursor1 = -1;
    m_saved_cursor2 = -1;
    m_display_times.clear();
    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        m_mark_container.clear();
    }

    m_online_calc_list.clear();
    for (int k = 0; k < NUM_ONLINE_CALC_KINDS; ++k) {
        CTvxOnlineCalcData* record = OnlineRecord(k);
        record->Reset();
        record->PresetData(OnlineCalcWidthCount(static_cast<OnlineCalcKind>(k)));
        m_online_calc_list.push_back(record);
    }
    m_acquisition_settings.m_online_calc_data = &m_online_calc_list;

    m_display_length = 0xFFFFF;
    m_kept_display_points = 0.0;
    m_sequence_step = 0;
    m_current_sequence = -1;
    m_sequence_priority = -1;
    m_sequence_wait = 0.0;
    m_sequence_repeats = 0;
    m_display_paused = false;

    m_file_start_time = wxDateTime::UNow();
    m_time_mode = 0;
    m_display_start = 0.0;
    m_undo_display_start = 0.0;
    m_display_span = 10.0;
    m_selection_length = 10.0;
    // Only the module the document initialised is the one the recording thread reaches.
    if (m_initialized)
        pDataModule = this;

    m_thread_state = 0;
    m_pending_flags = 0;
    m_record = 0;
    m_display_points = 1000.0;
    m_total_time = 0.0;
    m_last_block_offset = 0.0;
    m_dac_start_mask = 0;
    m_dac_stop_mask = 0;
    m_dac_start_flag = false;
    m_max_block_speed = 0.0f;
    m_max_time_span = 0.0;
    m_current_max_speed = 200.0f;

    m_setting_info.Reset();
    m_find_calc_data.Reset();
    m_import_parameters.Reset();
    m_sweeps_left = 0;
    m_status_info.Clear();

    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        m_block_list.clear();
    }
    m_read_buffer_length = 0x1FFFF;

    WriteTraceLine(wxT("CDataModule::Reset default states"));
    FillDefaultStates();

    // The output sequences belong to the user like the states and events they go with: a file
    // brings its own only when it has them (a settings file saved without them has none), so
    // they stay here.
    WriteTraceLine(wxT("CDataModule::Reset lists"));
    m_sweep_groups.clear();
    m_changed_parts.reset();
    m_mark_times.clear();
    m_preset_marks.clear();
    m_block_names.clear();
    m_xy_values.clear();
    m_online_xy_values.clear();
    m_fft_values.clear();
    m_awin_fn_map.clear();
    m_xywin_fn_map.clear();
    m_fftwin_fn_map.clear();
    m_online_xywin_fn_map.clear();
    m_audit_filename.clear();

    for (int i = 0; i < NUM_ANALYSIS_TYPES; ++i) {
        m_adv_analysis_settings[i].Reset();
        m_adv_analysis_settings[i].m_analysis_type = i;
    }
    if (GetDeviceAcquisitionSettings() == 0)
        OnAcquisitionSettingsChanged(true);
    WriteTraceLine(wxT("CDataModule::Reset done"));
}

void CDataModule::SetDefaultSettings()
{
    m_acquisition_settings = CAcquisitionSettings();
    Reset();
}

namespace {

// Whether the folder `path` holds anything, or may (it cannot be read); false when it is not there.
bool HoldsEntries(const wxString& path)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.fn_str()), &::closedir);
    if (!dir)
        return errno != ENOENT;
    bool any = false;
    const bool read = folder_entries::ForEach(dir.get(), [&any](int, const char*, const struct stat&, bool) {
        any = true;
        return false;
    });
    return any || !read;
}

} // namespace

bool CDataModule::StartEmptyWorkingFolder()
{
    if (!wxDirExists(m_temp_folder) || m_sweeper.Discard(m_temp_folder) || DeleteDirectory(m_temp_folder) == 0 ||
        !HoldsEntries(m_temp_folder)) {
        if (!wxFileName::Mkdir(m_temp_folder, 0777, wxPATH_MKDIR_FULL))
            return false;
        CBlock::SetWorkingFolder(m_temp_folder);
        return true;
    }
    // What stays of the last document's files would be read as the new document's (a recovery
    // after a crash would bring its blocks back beside the new ones): the new document works in a
    // folder of its own, and the old one stays untouched for a later start, which deletes it or
    // offers what it holds of a recording.
    const wxString stuck = m_temp_folder;
    WriteTraceLine(wxT("CDataModule: the working folder could not be emptied: ") + stuck);
    const wxString stamp = wxDateTime::Now().Format(wxT("%Y-%m-%d_%H-%M-%S"));
    wxString fresh;
    {
        wxLogNull quiet;
        for (int n = 1; n <= 20 && fresh.empty(); ++n) {
            const wxString candidate =
                PathInFolder(m_user_folder, wxString::FromUTF8(CURRENT_TEMP_FILE_FOLDER) + wxT("_") + stamp +
                                                (n > 1 ? wxString::Format(wxT("_%d"), n) : wxString()));
            if (!wxFileName::Exists(candidate) && ::mkdir(candidate.fn_str(), 0777) == 0)
                fresh = candidate;
        }
    }
    if (fresh.empty()) {
        wxLogError(_("The working folder\n%s\ncould not be emptied, and no other folder could be made beside it: "
                     "files of the last document stay among the new one's. Make the user folder writable and "
                     "start the program again."),
                   stuck);
        CBlock::SetWorkingFolder(m_temp_folder);
        return true;
    }
    m_temp_folder = fresh;
    CBlock::SetWorkingFolder(m_temp_folder);
    WriteTraceLine(wxT("CDataModule: the new document works in ") + fresh);
    wxLogMessage(_("The working folder\n%s\ncould not be emptied. What stays in it is left untouched: the next "
                   "start deletes it where it can, or offers it where it holds a recording.\nThe new document works in the "
                   "folder\n%s"),
                 stuck, fresh);
    return true;
}

int CDataModule::OnNewFile()
{
    MarkUnchanged();
    if (!m_temp_folder.empty() && !StartEmptyWorkingFolder())
        return 43;
    // The previous document's journal (one animal's notes) is not the new one's.
    const bool journal = m_user_folder.empty() || WriteEmptyJournal();
    Reset();
    OnAcquisitionSettingsChanged(true);
    return journal ? 0 : 28;
}

// ---------------------------------------------------------------------------------------------
// Messages

namespace {

const char* const WARNING_TEXTS[] = {
    "Warning:\n",
    "Trigger\n",
    "Warning: Waiting for Data from Device\n",
    "Warning:invalid Sequence\n",
    "Warning:No Views Created Yet\n",
    "Warning:No Block Deleted\n",
    "Warning:File modified since last Save\n",
    "Warning:No Recording in Process\n",
};

const char* const ERROR_TEXTS[] = {
    "No Error\n",
    "Error: division by zero   \n",
    "Error: sqrt error (sqrt of a negative value) \n",
    "Error: Unable to Fit Data: cannot calculate logarithm of a negative value) \n",
    "Error: trigonometric error (asin or acos of illegal value) \n",
    "Error\n",
    "Error: Base Class function called\n",
    "No Device Found\n",
    "Device not opened\n",
    "Error: Sending Command to Device: Please Restart the Hardware and perform Tools->FindHardware\n",
    "Error: Identifying Device: Please Restart the Hardware and perform Tools->FindHardware\n",
    "Error: Device does not support this function\n",
    "Mixup: Device serialnumber does not match\n",
    "Please Restart the Hardware, and then hit OK \n",
    "Error! No channels have been Selected\n",
    "Error: Opening File for Writing\n",
    "Error: Opening File for Reading\n",
    "Error  Communicating With Hardware\n",
    "Error: Invalid Number of Channel points requested\n",
    "Error: Array is not large enough to hold all data\n",
    "Error: Insufficient Data to fulfil request\n",
    "Error: No Data Recorded\n",
    "Error: Channel Information not available\n",
    "Error: Insufficient memory\n",
    "Error: Periodic: No Threshold Crossings Detected\n",
    "Error: Settings: Mismatch between columns of data in file and numbers of channels recorded\n",
    "Error: Sequence file created by a newer version, please upgrade the software\n",
    "Error: Data file created by a newer version, please upgrade the software\n",
    "Error: Opening Buffer File for Writing\n",
    "Error: Opening Buffer File for Reading\n",
    "Error: Downloading Dac Settings \n SendDacValues Failed\n",
    "Error: Reading Mark data from File\n",
    "Error: Writing Mark data to File\n",
    "Error: Computed Function parameters do not match\n",
    "Error: Sampling Speed too Slow to perform the requested Computed Function\n",
    "Error: Parsing function string \n",
    "Error: Invalid Block Selected \n",
    "Error: Invalid Start Time, No valid Block found \n",
    "Error: Invalid View Selected\n",
    "Error: Cannot Delete Default View\n",
    "Error: Invalid Channel Selected \n",
    "Error: Invalid Mark Selected \n",
    "Error: Invalid State Selected \n",
    "Error: Creating Application Folder in user home directory\n",
    "Error: Creating Folder to Save Online data\n",
    "Error: Deleting Temporary Directory\n",
    "Error: Recording should be stopped\n",
    "Error: Adding Mark: Need atleast one cursor on Screen for mark location\n",
    "Error: Sweep is already included in this group\n",
    "Error: Reading Settings Group File\n",
    "Error: Writing Settings Group File\n",
    "Error: Invalid Journal File\n",
    "Error: There is an Existing Mark at the same Location\n",
    "Find Operation Completed\n",
    "Find Operation : End of Block Reached\n",
    "Find Operation : End of Document Reached\n",
    "USB DEVICE ERROR: Creating Master port \n",
    "USB DEVICE ERROR: Creating Matching Dictionary \n",
    "USB DEVICE ERROR: Creating Plgin \n",
    "USB DEVICE ERROR: Creating Device Interface \n",
    "USB DEVICE ERROR: Getting Configurations \n",
    "USB DEVICE ERROR: geting Descriptor \n",
    "USB DEVICE ERROR: Creating Interface Iterator \n",
    "USB DEVICE ERROR: Releasing Device\n",
    "USB DEVICE ERROR: Opening Interface\n",
    "USB DEVICE ERROR: Getting Num Pipes\n",
    "USB DEVICE ERROR: Closing Interface\n",
    "USB DEVICE ERROR: Releasing Interface\n",
    "USB DEVICE ERROR: Getting Information about pipes\n",
    "MultiPoint Calibration ERROR: Insufficient data to fit equation\n",
    "MultiPoint Calibration ERROR: Unable to fit data to the requested equation\n",
    "No Script Found. \n",
    "Error: The disk is full: the file was not saved and the file already there is unchanged. Free some space on the disk and save again\n",
    "Error: The disk is full: the recording cannot start. Free some space on the disk and press Record again\n",
    "Error: The folder cannot be written (the disk is read-only, or the folder is not yours to write in): the file was not saved and the file already there is unchanged. Save it in another folder with Save As\n",
    "The file was not saved: another program changed it, and it stays as that program left it. Save under another name with Save As\n",
};

constexpr int WARNING_COUNT = static_cast<int>(std::size(WARNING_TEXTS));
constexpr int ERROR_COUNT = static_cast<int>(std::size(ERROR_TEXTS));
static_assert(WARNING_COUNT == 8 && ERROR_COUNT == 76);

} // namespace

wxString CDataModule::GetError(int code)
{
    wxString text;
    if (code < 0)
        text = -code <= WARNING_COUNT ? wxGetTranslation(wxString::FromUTF8(WARNING_TEXTS[-code - 1]))
                                      : wxGetTranslation(wxT("Invalid Warning Code\n"));
    else
        text = code < ERROR_COUNT ? wxGetTranslation(wxString::FromUTF8(ERROR_TEXTS[code]))
                                  : wxGetTranslation(wxT("InValid Error Code\n"));
    WriteTraceLine(text);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Bookkeeping

void CDataModule::SetCurrentFilename(const wxString& path)
{
    m_current_file = path;
    if (!m_user_folder.empty() && path.Contains(m_user_folder))
        return;
    m_last_setting_path = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    OnPreferencesChanged();
}

int CDataModule::UpdateBlockList()
{
    std::lock_guard<std::mutex> lock(m_module_mutex);
    m_block_list.sort();
    SumBlockTimes();
    m_block_names.clear();
    m_max_block_speed = 0.0f;
    m_max_time_span = 0.0;
    if (!m_block_list.empty()) {
        m_file_start_time = m_block_list.front().GetBlockStartTime();
        m_acquisition_settings.m_start_datetime = m_file_start_time;
    }
    for (const CBlock& block : m_block_list) {
        m_block_names.push_back(block.GetBlockName());
        m_max_block_speed = std::max(m_max_block_speed, block.GetSpeed());
        m_max_time_span = std::max(m_max_time_span, block.GetTimeSpan());
    }
    return 0;
}

int CDataModule::UpdateTotalRecordingTime()
{
    std::lock_guard<std::mutex> lock(m_module_mutex);
    SumBlockTimes();
    return 0;
}

void CDataModule::SumBlockTimes()
{
    m_total_time = 0.0;
    m_last_block_offset = 0.0;
    for (const ShownBlock& shown : ShownBlocks()) {
        m_last_block_offset = m_total_time;
        m_total_time += shown.span;
    }
    std::vector<MarkValueTime>().swap(m_mark_times);
    m_mark_times_made = false;
}

std::vector<CDataModule::ShownBlock> CDataModule::ShownBlocks()
{
    std::vector<ShownBlock> shown;
    shown.reserve(m_block_list.size() + 1);
    for (CBlock& block : m_block_list)
        shown.push_back({&block, block.GetTimeSpan(), false});
    // Before its first row (waiting for a trigger) the block has nothing to show, and its start
    // time is still to be set by the recording thread.
    const int mode = m_acquisition_settings.m_acq_mode;
    if (m_display_paused && m_online_block && m_paused_points > 0 && (mode == 0 || mode == 4) &&
        m_online_block->GetSpeed() > 0.0f)
        shown.push_back({m_online_block.get(), static_cast<double>(m_paused_points) / m_online_block->GetSpeed(), true});
    return shown;
}

void CDataModule::MakeMarkTimes()
{
    if (m_mark_times_made)
        return;
    m_mark_times.clear();
    double t = 0.0;
    for (const ShownBlock& shown : ShownBlocks()) {
        const double start = t;
        shown.block->GetMarkValuesAndTimes(m_mark_times, t);
        t = start + shown.span;
        // The block being recorded lists the marks up to the pause, as its display shows them.
        if (shown.recording)
            std::erase_if(m_mark_times, [&](const MarkValueTime& mark) { return mark.m_time >= t; });
    }
    m_mark_times_made = true;
}

void CDataModule::OnAcquisitionSettingsChanged(bool send_event)
{
    CDisplayChannel::CReplacement replacing;
    CAcquisitionSettings& s = m_acquisition_settings;

    // Which channels are on: the per-kind used sets; with none at all, the first four analog
    // inputs (as many as exist).
    if (s.m_analog_ch_used.none() && s.m_dac_ch_used.none() && s.m_din_ch_used.none()) {
        const size_t first = std::min<size_t>(4, s.m_analog_units.size());
        for (size_t i = 0; i < first; ++i) {
            s.m_analog_ch_used.set(i);
            if (s.m_analog_units[i].m_mode_index < 0)
                s.m_analog_units[i].m_mode_index = 0;
        }
    }
    s.m_ch_displayed.reset();
    for (size_t i = 0; i < s.m_analog_ch_used.size(); ++i)
        if (s.m_analog_ch_used.test(i))
            s.m_ch_displayed.set(i);
    for (size_t i = 0; i < s.m_dac_ch_used.size(); ++i)
        if (s.m_dac_ch_used.test(i))
            s.m_ch_displayed.set(65 + i);
    for (size_t i = 0; i < s.m_din_ch_used.size(); ++i)
        if (s.m_din_ch_used.test(i))
            s.m_ch_displayed.set(96 + i);

    std::vector<CDisplayChannel> channels;
    channels.reserve(s.m_analog_ch_used.count() + s.m_dac_ch_used.count() + s.m_din_ch_used.count() +
                     s.m_comp_settings.size());
    auto add_used = [&](const auto& used, std::vector<CChannelUnitsSettings>& units, int kind) {
        for (size_t i = 0; i < used.size(); ++i)
            if (used.test(i) && i < units.size())
                channels.emplace_back(static_cast<int>(i), kind, &units[i], nullptr);
    };
    add_used(s.m_analog_ch_used, s.m_analog_units.Edit(), 0);
    add_used(s.m_dac_ch_used, s.m_dac_units.Edit(), 1);
    add_used(s.m_din_ch_used, s.m_din_units.Edit(), 2);

    // Computed channels: always on; their sources resolved to the sources' unit settings. An
    // analog source that does not exist falls back to the first analog input for source A and
    // to none for the others; a source id beyond the channels that exist gives none.
    auto source_units = [&s](int id, bool first) -> CChannelUnitsSettings* {
        auto pick = [](std::vector<CChannelUnitsSettings>& v, int i) -> CChannelUnitsSettings* {
            return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
        };
        if (id < 65 || id > 255) {
            if (id >= 0 && id < static_cast<int>(s.m_analog_units.size()) && id < s.m_num_analog_ch)
                return pick(s.m_analog_units.Edit(), id);
            return first ? pick(s.m_analog_units.Edit(), 0) : nullptr;
        }
        if (id < 96)
            return pick(s.m_dac_units.Edit(), id - 65);
        if (id < 128)
            return pick(s.m_din_units.Edit(), id - 96);
        return pick(s.m_comp_units.Edit(), id - 128);
    };
    for (size_t k = 0; k < s.m_comp_settings.size(); ++k) {
        if (128 + k < s.m_ch_displayed.size())
            s.m_ch_displayed.set(128 + k);
        CCompChannelSettings& comp = s.m_comp_settings[k];
        for (int j = 0; j < 4; ++j)
            comp.m_units[j] = source_units(comp.m_raw_ch[j], j == 0);
        CChannelUnitsSettings* units = k < s.m_comp_units.size() ? &s.m_comp_units[k] : nullptr;
        // A renamed source, or one whose unit changed (settings carried over to another unit),
        // gives the channel its title and unit.
        comp.FollowSource(units);
        channels.emplace_back(static_cast<int>(k), 3, units, &comp);
    }
    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        m_display_channels.swap(channels);
        if (!m_display_channels.empty()) {
            CDisplayChannel::p_mark_vector = &m_mark_container;
            CDisplayChannel::SetDisplayAndAwinSettings(&m_display_settings, &m_awin_fn_map);
        }
    }
    m_current_max_speed = static_cast<float>(s.m_speed);
    m_changed_parts.set(0);
    m_acquisition_module.SetDacSettingsVector(m_acquisition_settings.m_dac_settings);

    // The online calculations' channels: the ids carry over from one record to the next.
    int first = 0;
    int second = 0;
    auto take = [&](CTvxOnlineCalcData& record, size_t more_than, bool both) {
        if (record.m_channel_ids.size() <= more_than)
            return;
        first = record.m_channel_ids[0];
        if (both && record.m_channel_ids.size() > 1)
            second = record.m_channel_ids[1];
        record.m_threshold_units = GetChannelUnitsSettings(first);
        if (both)
            record.m_second_units = GetChannelUnitsSettings(second);
    };
    take(m_pvloop_data, 1, true);
    take(m_bp_data, 0, false);
    take(m_mb_data, 2, true);
    take(m_mc_data, 2, true);
    take(m_osb_data, 1, true);

    if (send_event)
        PostTvxCommandEvent(this, wxEVT_TVX_ON_ACQ_SETTING_CHANGED);
}

void CDataModule::SetCursorPositions(long first, long second, bool /*online*/)
{
    if (!m_display_channels.empty())
        CDisplayChannel::SetCursorPositions(first, second);
}

void CDataModule::EnableOnline(int type, bool on)
{
    if (type < 1 || type > NUM_ONLINE_CALC_KINDS)
        return;
    CTvxOnlineCalcData* record = OnlineRecord(type - 1);
    record->m_on_state = on ? 1 : 0;
    if (on)
        ++record->m_enablings;
}

CDisplayChannel* CDataModule::FindDsplChannelByMappedIndex(int mapped_index)
{
    if (mapped_index < 0 && !m_display_channels.empty())
        return &m_display_channels.front();
    for (CDisplayChannel& channel : m_display_channels)
        if (channel.GetMappedIndex() == mapped_index)
            return &channel;
    WriteTraceLine(wxString::Format(wxT("FindDsplChannelByMappedIndex: no channel %d"), mapped_index));
    return nullptr;
}
