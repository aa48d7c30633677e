// The data model behind the document: the block list, the document-level marks, the settings
// records, the output states and sequences with their runner, the events, the online calculation
// records, the window function lists, the remembered paths and the analysis settings records. It
// owns the acquisition module that drives the devices.
//
// The document holds one module by value and calls `Initialize` with the user data folder once at
// start-up; that module becomes the one `pDataModule` designates (the recording thread reads
// through it). A module that never ran `Initialize` (a copy, a scratch module in a test) moves no
// global pointer and writes no file.
//
// Locking: `GetModuleMutex()` is the one lock for everything the recording thread shares with the
// GUI thread (the block being recorded with its marks and samples, the displayed marks, the online
// buffers, the pending message). It is not recursive and is never held across a sequence step, an
// event post, a yield or a dialog. The request words the GUI hands to the recording thread are
// atomics.
#pragma once

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/stopwatch.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/zipstrm.h>

#include "acquisition/CAcquisitionModule.h"
#include "acquisition/COnlineBlock.h"
#include "model/CFindCalculation.h"
#include "model/CTvxOnlineCalcData.h"
#include "datamodule/CAutoMarkData.h"
#include "dsp/CECGClassifierData.h"
#include "dsp/CERGClassifierData.h"
#include "dsp/CSpikeClassifierData.h"
#include "model/CDoseResponseData.h"
#include "datamodule/CStatusInfo.h"
#include "datamodule/CUiServices.h"
#include "model/CAcquisitionSettings.h"
#include "datamodule/CBlock.h"
#include "datamodule/FolderSweeper.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/CEvent.h"
#include "model/COfflineCalcData.h"
#include "model/COutputSequence.h"
#include "model/CScriptingInfo.h"
#include "model/CSettingInfo.h"
#include "model/CSweepGroup.h"
#include "model/CTextImportParameters.h"
#include "model/ViewsSections.h"

class CMainWinChView;
class CProgress;
struct GasReading;
class CDataModuleThread;
class CBoundedInputStream;
class wxMenu;

// The piece numbers of SaveFilePieces and LoadFilePiece.
enum FilePiece {
    PIECE_VIEWS = 0,
    PIECE_ACQ_SETTINGS = 1,
    PIECE_BLOCKS = 2,
    PIECE_SEQUENCES = 3,
    PIECE_INFO = 4,
    PIECE_JOURNAL = 5,
    PIECE_PLAYBACK = 8,
};

// What opening a file tells about its block folders, one line for each kind of note however many
// folders it concerns.
enum class BlockNote {
    NumberTooLarge,
    ImpossibleSpeed,
    MarksLeftOut,
    RowsBeyondSettings,
    RepeatedEntry,
    NoSettings,
    NoSamples,
    NotAdopted,
    RowsNotChannels,
    NotNumbers,
    SettingsCutShort,
};

// The blocks of a data file being opened. They are read into folders of their own under `root`
// (inside the working folder) and replace the document's blocks only once the whole file was read.
struct CLoadingBlocks
{
    wxString root;
    std::list<CBlock> blocks;
    // Each block of `blocks` by its folder number.
    std::map<int, std::list<CBlock>::iterator> by_number;
    // Folder numbers of refused blocks: their further entries are not read.
    std::set<int> refused;
    // Folder numbers whose settings entry was read, whose sample entry was read, and whose sample
    // entry waits in its folder to be read once the settings are known (a folder's entries may
    // come in any order).
    std::set<int> with_settings;
    std::set<int> with_samples;
    std::set<int> samples_waiting;
    // Folder numbers whose marks entry was read.
    std::set<int> with_marks;
    // Folder numbers whose settings entry the archive's directory lists, once it is known (not for
    // a file read forward): the samples of a folder without one are never read.
    bool directory_listed = false;
    std::set<int> settings_listed;
    // The memory the samples may take once read (negative: no bound), and what the blocks read
    // so far take or declare.
    long long memory_room = -1;
    long long memory_needed = 0;
    // Why the whole file is refused, when a block's reader refuses it.
    wxString problem;
    // The units lists of the blocks' settings read so far: blocks holding the same ones share them.
    CUnitsListCache units_lists;
    // Makes the blocks' folders and writes their files beside the reading (none: they are written
    // as each entry is read). Waited for before the files are read back or the folders moved.
    std::shared_ptr<CWorkingFileWriter> files;

    // Notes `message` (the whole line for this folder alone) under `kind`, for `folder`.
    void Note(BlockNote kind, const wxString& folder, const wxString& message);
    // One line for each kind noted, in the order first noted: the note itself for one folder,
    // otherwise the count of folders and the first few of their names.
    std::vector<wxString> Messages() const;

private:
    struct Notes
    {
        BlockNote kind;
        wxString first;
        std::vector<wxString> folders;
        long count = 0;
    };
    std::vector<Notes> m_notes;
};

// The values of a sample text that were not read as written, as a message names them: "2 values`of`
// are no numbers as written; the first, "12,5" in row 1001, was read as 12."
wxString NotNumbersNote(const CBlock::SampleTextNotes& notes, const wxString& of);

// The block folders a loaded file brings and those of the document it replaces, made ready to be
// moved without allocating (CDataModule::TakeLoadedBlocks).
struct CBlockFolderMoves
{
    struct Move
    {
        std::string from;
        std::string to;
    };
    // The folder that the replaced document's block folders go into, then removed.
    std::string aside;
    std::vector<Move> replaced;
    // Each loaded block with its folder's move, the folder's new name as the block keeps it, and
    // whether it moved.
    std::vector<CBlock*> blocks;
    std::vector<Move> loaded;
    std::vector<wxString> folders;
    std::vector<char> moved;
    // Each loaded folder's name and the note that it was not loaded, made before the document is
    // replaced: the user is told which blocks were left out even where memory runs out then.
    std::vector<wxString> names;
    std::vector<wxString> not_loaded;
};

// The highest block folder number a data file may use.
constexpr int MAX_BLOCK_FOLDER = 999999;

// Settings of a playback exercise kept with the document (no fields yet).
class CPlaybackExerciseSettings
{
};

// Bits of m_record.
enum RecordBits : int {
    RECORD_SAVE = 0x1,
    RECORD_WAIT_TRIGGER = 0x4,
    RECORD_SWEEP_DONE = 0x8,
    RECORD_RUNNING = 0x10,
    RECORD_STOP = 0x20,
    RECORD_SAVE_MODE = 0x200,
};

class CDataModule : public wxEvtHandler
{
public:
    static constexpr int NUM_ANALYSIS_TYPES = 11;
    // Analysis records of types 0 … 9 are stored in data files.
    static constexpr int NUM_STORED_ANALYSIS_TYPES = 10;
    static constexpr size_t MAX_FILE_HISTORY = 10;

    CDataModule();
    // Writes the output-sequence file and the preferences file when this module ran Initialize.
    ~CDataModule() override;
    // Nothing is copied: a copy is a freshly reset module; assignment keeps the target's folders,
    // paths and controls and resets it.
    CDataModule(const CDataModule& other);
    CDataModule& operator=(const CDataModule& other);

    // ---- Lifecycle
    // Creates the user data folder when missing, empties the working folder "cur_file" inside it
    // (or the one named `working_folder`, when given), reads the preferences and output-sequence
    // files. What the folder held, and what earlier sweeps left, is deleted in the background.
    // 0, or 43 when a folder cannot be created. Where the working folder cannot be emptied (here
    // and at a new document), the new document works in a folder of its own beside it, which
    // GetTempFolder names.
    int Initialize(const wxString& user_folder, const wxString& working_folder = wxString());
    void Reset();
    // Class defaults for the acquisition settings, then Reset.
    void SetDefaultSettings();
    // Empties the working folder and the journal file (a new document starts with an empty
    // journal) and resets. 0, 43 when the working folder cannot be made, or 28 when the journal
    // cannot be written.
    int OnNewFile();

    // ---- Messages
    // The translated message of a result code (also written as a trace line).
    static wxString GetError(int code);
    wxString GetLastError() const { return GetError(m_last_error); }

    // ---- Bookkeeping
    // Sorts the blocks; rebuilds the total time, last block offset, names, mark time table, the
    // fastest speed, the longest span and the file start time. 0.
    int UpdateBlockList();
    // Rebuilds the total time and the last block offset only; the mark time table is made again
    // when next asked for. 0.
    int UpdateTotalRecordingTime();
    // Whether the recording holds anything a save would keep that is not in its file: a change
    // noted with SetFileChanged, or settings (titles, units, calibration, colours, scales,
    // function lists, analysis settings, document info) that differ from those last opened or
    // saved, whichever window or dialog changed them.
    bool IsFileChanged() const;
    // Notes a change of what a save writes: the save question asks before it is lost.
    void SetFileChanged() { m_changed_parts.set(0); }
    // The document is as its file holds it (just opened, new, or saved with its data): the
    // change flags cleared (`all` false: the data's flag only) and the settings kept to compare.
    void MarkUnchanged(bool all = true);
    // Unless the path lies in the user data folder, its folder becomes the last setting path.
    void SetCurrentFilename(const wxString& path);
    // The progress reporter of long operations (status text, gauge, label, yield); may be null.
    void SetStatusUpdateControls(CProgress* progress) { m_progress = progress; }
    // The user interface (the null services when `services` is null); borrowed.
    void SetUiServices(CUiServices* services)
    {
        m_ui = services ? services : &GetNullUiServices();
        m_acquisition_module.SetUiServices(m_ui);
    }
    CUiServices& GetUiServices() const { return *m_ui; }
    std::mutex& GetModuleMutex() { return m_module_mutex; }

    // Sets change flag 0, rebuilds the display channels from the acquisition settings (used analog
    // inputs, stimulator outputs, digital inputs, then computed channels), points the computed
    // channels' source units at their sources, hands the stimulator settings to the devices and
    // posts wxEVT_TVX_ON_ACQ_SETTING_CHANGED when asked.
    void OnAcquisitionSettingsChanged(bool send_event);
    // Both cursors of the display channels (shared by all of them); nothing without channels.
    void SetCursorPositions(long first, long second, bool online);
    // Turns online calculation `type` (1 … 5) on (1: header pending) or off (0).
    void EnableOnline(int type, bool on);
    // The display channel with the given mapped index, or null.
    CDisplayChannel* FindDsplChannelByMappedIndex(int mapped_index);

    // ---- Accessors
    CAcquisitionSettings* GetAcquisitionSettings() { return &m_acquisition_settings; }
    int GetAcquisitionMode() const { return m_acquisition_settings.m_acq_mode; }
    float GetSamplingSpeed() const { return static_cast<float>(m_acquisition_settings.m_speed); }
    int GetNumAnalogCh() const { return m_acquisition_settings.GetNumAnalogCh(); }
    CChannelUnitsSettings* GetChannelUnitsSettings(int ch) { return m_acquisition_settings.GetChannelUnitsSettings(ch); }
    CCompChannelSettings GetCompChannelSettings(int menu_id, int source_id, CChannelUnitsSettings* units)
    {
        return m_acquisition_settings.GetCompChannelSettings(menu_id, source_id, units);
    }
    void GetChTitlesMap(std::map<int, wxString>& titles) { m_acquisition_settings.GetChTitlesMap(titles); }
    wxArrayString* GetPresetMarksVector() { return &m_preset_marks; }
    int SetPresetMarksVector(const wxArrayString& marks)
    {
        if (marks != m_preset_marks)
            SetFileChanged();
        m_preset_marks = marks;
        OnSequencesChanged();
        return 0;
    }
    wxArrayString* GetBlockNameVector() { return &m_block_names; }
    std::list<CMark>* GetMarkContainer() { return &m_mark_container; }
    std::vector<FN_STRUCT>* GetAwinFnMap() { return &m_awin_fn_map; }
    int OnDataChanged() { return 0; }
    // The recording's flags; a sweep series waiting for its next sweep counts as running.
    int GetRecordingMode() const { return m_record.load() | (m_next_sweep_pending.load() ? RECORD_RUNNING : 0); }
    void SetTimeMode(int mode) { m_time_mode = mode; }
    int GetTimeMode() const { return m_time_mode; }
    double GetTotalTimeInFile() const { return m_total_time; }
    double GetMaxTimeSpan() const { return m_max_time_span; }
    wxDateTime GetFileStartTime() const { return m_file_start_time; }
    wxLanguage GetLanguage() const { return static_cast<wxLanguage>(m_display_settings.m_language); }
    void SetLanguage(wxLanguage language)
    {
        m_display_settings.m_language = language;
        OnPreferencesChanged();
    }
    void SetTeachingMode(int mode)
    {
        m_display_settings.SetTeachingMode(mode);
        OnPreferencesChanged();
    }
    wxString GetLastUsedHardware() const { return m_display_settings.GetLastUsedHardware(); }
    void SetCurrentBackGroundColor(bool normal) { m_display_settings.SetCurrentBackGroundColor(normal); }
    CDisplaySettings GetDisplaySettings() const { return m_display_settings; }
    void SetDisplaySettings(const CDisplaySettings& settings)
    {
        m_display_settings = settings;
        OnPreferencesChanged();
    }

    // ---- Automatic marking
    // Runs the request over the blocks from its start mark to its stop mark, appends the report
    // text to `text` and rebuilds the document mark list. 0.
    int AddAutomarks(CAutoMarkData& request, wxString& text);

    // ---- Offline analyses for the analysis modules. The walks go over every block in list
    // order, showing "Analyzing Block: n" on the progress label; the others use the block under
    // the display centre and give no results (0) when there is none. Results are appended.
    // R waves of one channel: over every block when params[0] is 2, else over the block under
    // the display centre, between the display positions first and last (negative: the block's
    // start, end); start_time receives the clock time of the first sample searched.
    int FindECG_R_Location(wxDateTime& start_time, int channel, std::vector<CECGClassifierData>& cycles,
                           std::vector<std::deque<float>>& waves, long first, long last, std::vector<double>& params,
                           CProgress* progress);
    int FindSpike_Location(wxDateTime& start_time, int channel, std::vector<int>& spikes,
                           std::vector<CSpikeClassifierData>& records, std::vector<std::deque<float>>& waves,
                           long first, long last, std::vector<double>& params, CProgress* progress);
    // The metabolic table of the block under the display centre (mode 0 breath by breath,
    // 1 mixing chamber), its volumes in litres for a volume of `litres` litres a unit; the
    // algorithm's result.
    // `gas` (null: not asked): how the gas channels were read.
    int CalculateMetabolicOutput(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                 std::vector<wxString>& texts, int mode, CProgress* progress, double litres = 1.0,
                                 GasReading* gas = nullptr);
    int CalculateMetabolicOutput(int ch1, int ch2, int ch3, int ch4, int ch5, std::vector<std::vector<double>>& rows,
                                 std::vector<wxString>& texts, float fio2, float fico2, float weight, float duration,
                                 int mode, CProgress* progress, int analyser_flow);
    // Action-potential rows of every block, times counted from the file start.
    int CalculateAPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                      std::vector<wxString>& texts, CProgress* progress);
    // One ERG record and one series per block holding the channel; the file start is unchanged.
    int CalculateERGParametersDocument(COfflineCalcData& settings, std::vector<const std::deque<float>*>& series,
                                       CProgress* progress, std::vector<CERGClassifierData>& records);
    // Blood-pressure rows of fixed-length selections of every block; `no_pulse_windows`, when
    // given, gets the number of windows that show no pulse above the pressure's noise;
    // `plateau_beats` the number of cycles left out of the rows for holding a plateau of the
    // pressure (a flush, a saturated transducer, a zeroing).
    int CalculateBPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                      std::vector<wxString>& texts, CProgress* progress,
                                      int* no_pulse_windows = nullptr, int* plateau_beats = nullptr);
    // Dose-response selections of every block (no block label, channels as they stand).
    int FindDoseResponseSelections(std::vector<CDoseResponseData>& records, COfflineCalcData& settings,
                                   CProgress* progress);
    int GetERGProperties(wxString& text);
    int SetFindCalcData(const CFindCalculation& find);
    // The settings record of an analysis type (0 to 10); type 0's record for any other type.
    COfflineCalcData GetAdvAnalysisTableSettings(int type) const;
    // Replaces the record of an analysis type; other types are ignored. 0.
    int SetAdvAnalysisTableSettings(int type, const COfflineCalcData& settings);
    // The block under the display centre and the centre's offset into it (seconds); null when
    // the centre lies after the last block.
    CBlock* BlockUnderDisplayCentre(double& offset);
    // Where a block begins on the recorded time axis (seconds).
    double BlockStartOnTimeAxis(const CBlock& block) const;
    // Display positions first and last (points from the first displayed point) as sample
    // indices of `block`, clamped to it; start_time becomes the clock time of the first one.
    // Negative positions stay as they are (the whole block) and start_time is the block start.
    void MapDisplayRange(const CBlock& block, long& first, long& last, wxDateTime& start_time) const;
    template <typename Operation>
    void ForEachOfflineBlock(CProgress* progress, Operation&& operation);
    CSettingInfo GetSettingInfo() const { return m_setting_info; }
    void SetSettingInfo(const CSettingInfo& info)
    {
        if (!(info == m_setting_info))
            SetFileChanged();
        m_setting_info = info;
    }
    CFindCalculation GetFindCalcData() const { return m_find_calc_data; }
    wxArrayString GetPathArray() const { return m_path_array; }
    void SetPathArray(const wxArrayString& paths)
    {
        m_path_array = paths;
        OnPreferencesChanged();
    }
    wxString GetCurrentSettingList() const { return m_current_setting_list; }
    void SetCurrentSettingList(const wxString& list)
    {
        m_current_setting_list = list;
        OnPreferencesChanged();
    }
    std::vector<CSweepGroup> GetSweepGroupVector() const { return m_sweep_groups; }
    void SetSweepGroupVector(const std::vector<CSweepGroup>& groups)
    {
        if (groups != m_sweep_groups)
            SetFileChanged();
        m_sweep_groups = groups;
    }

    // ---- Sweep edits (sweep i is block i of the list)
    // Asks, then removes the sweep and renumbers the groups' members above it. 0 when deleted,
    // -6 for an index out of range or any answer but Yes.
    int DeleteSweep(int sweep);
    // Asks for a new title; OK stores it as the block name (empty falls back to the default).
    // 0 in every case.
    int EditSweepTitle(int sweep);
    // Renames sweep `sweep`'s block to `title` without asking and rebuilds the names. 0 (also
    // for a sweep that does not exist, which changes nothing).
    int SetSweepTitle(int sweep, const wxString& title);
    // Asks, then removes the group; its sweeps stay. 0 when deleted, -6 otherwise.
    int DeleteSweepGroup(int group);

    // ---- Marks over blocks (mark numbers count the container marks not placed on a strip and
    // shown, from 0)
    // Adds a mark at the first cursor and rebuilds the mark time table and total time. 0 (also
    // when the cursor lies beyond the last block), 47 without a first cursor, 52 when the sample
    // already carries a mark.
    int AddOfflineMark(const wxString& text, int ch);
    // The text of preset mark `index`: the stored preset text, else F1 … F12, Alt0 … Alt9, then
    // "Mark<index + 1>".
    wxString GetPresetMarkText(int index) const;
    // Adds preset mark `index` at the first cursor (dropped silently without one). 0.
    int OnAddPresetMark(int index);
    // Moves the mark with that number onto channel `ch` at height `y`. 0, or 41 for an unknown
    // number or a mark no block owns.
    int SetMarkPosition(int number, int ch, double y);
    // Renames / removes the mark with that number; silent (0) for unknown numbers and while
    // recording.
    int SetMarkText(int number, wxString& text);
    int DeleteMark(int number);
    // Writes the edits made in the mark time table back into the blocks (an invalid date and
    // time removes the mark), then rebuilds the table.
    void UpdateMarksinBlocks();
    // The marks' time table (made now when it is not); `refresh` first brings the times up to date.
    std::vector<MarkValueTime>* GetMarkTimeVector(bool refresh);

    // ---- Block edits over the cursors (menu operations; refusals through the log, questions
    // and failures through the user interface). Each returns 0, or the code of a block rewrite
    // that failed (15 a file, 44 a folder), after showing its message; the blocks then stay as
    // they were.
    int CropData();
    int EditBlock();
    int DownSampleBlock();
    // The unit the samples of channel `index` of `kind` were recorded or imported in: that of the
    // first block holding the channel (a block keeps the settings it was made with), else the
    // default unit of the module's settings. Units > Off returns to it.
    wxString RecordedUnitName(int kind, int index) const;

    // ---- Channel calibration edits
    // Inverts slope, offset and display range of channel `id` of `kind`: in the block being
    // recorded (without rescaling) while recording, else in every block with its samples. 0.
    int InvertChannel(int kind, int id);
    // Applies `units` to channel `index` of `kind`: while recording to the block being recorded
    // and the module's settings; else to every block (`all`) or to the block of the first
    // cursor; with `next` also to the module's settings. 0, 22 (index outside the settings),
    // 36 (a cursor missing).
    int SetCalibrationFunction(const CChannelUnitsSettings& units, int kind, int index, long cursor1, long cursor2,
                               bool all, bool next);
    // Removes computed channel `k` (id 128 + k); later computed channels move down one id, and
    // the mask, the displayed set and every channel reference the module holds follow (the
    // computed records, toolbar calculations, events, Find settings and analysis modules' stored
    // channels), and those of `views` when given. 0 or 40.
    int DeleteCompChannel(int k, std::vector<CMainWinChView>* views = nullptr);
    // Computed channels `removed` (in the order they went) were deleted on a copy of the settings
    // that replaces the module's: the references the module holds besides its settings follow
    // (toolbar calculations, Find settings, analysis modules' stored channels; the events when
    // `events`), and those of `views` when given.
    void RenumberAfterCompChannelRemovals(const std::vector<int>& removed, bool events,
                                          std::vector<CMainWinChView>* views);
    // Selects recording option `mode` of channel `id` (0 "Off", k + 1 input mode k; see
    // CAcquisitionSettings::SetInputMode), then rebuilds the display channels and announces the
    // settings change.
    void SetInputMode(int id, int mode);

    // ---- Scripts
    std::vector<CScriptingInfo> GetScriptingArray() const { return m_scripting_array; }
    void SetScriptingArray(const std::vector<CScriptingInfo>& scripts)
    {
        m_scripting_array = scripts;
        OnPreferencesChanged();
    }
    // Appends one item per script, ids first_id + k, with the menu texts.
    void GetScriptingMenu(wxMenu* menu, int first_id) const;
    // The export of script `k`: file, N and mode (-1 no export, 0 … 3 value, mean, max, min).
    // 0, or 71 when there is no such script.
    int GetScriptExportParameters(int k, wxString& file, int& points, int& mode) const;
    // The argument vector and working folder of script `k` after `exported` files were written:
    // the program, its parameters split as a command line is, then the exported files. False
    // when there is no such script or its program is empty.
    bool GetScriptCommand(int k, int exported, std::vector<wxString>& argv, wxString& folder) const;
    // Starts script `k` asynchronously through the user interface. 0.
    int OnExecuteScript(int k, int exported);

private:
    // With the module lock held: the file's time and the last block's offset from the blocks'
    // spans, the mark time table let go (made again when asked for).
    void SumBlockTimes();
    // A block on the recorded-time axis and the time it spans there.
    struct ShownBlock
    {
        CBlock* block;
        double span;
        bool recording; // the block being recorded
    };
    // With the module lock held: the blocks laid end to end on the recorded-time axis. While a
    // chart recording runs with its display paused, the block being recorded follows the listed
    // ones with what it held at the pause (its samples stand still until the display resumes), so
    // the paused chart and the windows opened on it show what was recorded last.
    std::vector<ShownBlock> ShownBlocks();
    // With the module lock held: makes the mark time table when it is not made.
    void MakeMarkTimes();

    bool GetCursorSelection(bool one_cursor, double& start, double& length, bool& single) const;
    std::list<CBlock>::iterator FindSelectionBlock(double start, double length, double& offset, int& count);
    std::list<CBlock>::iterator SelectedBlock(double& length, double& offset, bool& single);
    int ReportEditFailure(int code, const wxString& caption);
    // The container mark with that number, or the container's end.
    std::list<CMark>::iterator FindMarkByNumber(int number);

public:
    std::vector<CEvent> GetEventVector() const { return m_events; }
    void SetEventVector(const std::vector<CEvent>& events)
    {
        m_events = events;
        SetFileChanged();
        OnSequencesChanged();
    }
    int GetDeviceModelNumber() { return m_acquisition_module.GetDeviceModelNumber(); }
    void GetTestReportString(wxString& report) { m_acquisition_module.GetTestReportString(report); }
    // Asks the devices for the device-dependent settings; 0, or 7 while no device is present.
    int GetDeviceAcquisitionSettings()
    {
        return m_acquisition_module.GetDeviceAcquisitionSettings(m_acquisition_settings);
    }

    // ---- Audit trail and journal texts
    wxString GetJournalFilename() const;
    wxString GetAuditFilename();
    void UpdateAuditFilename();
    // Appends "date and time : text" and a line feed to the audit file. 1 when written, else 0.
    int WriteAuditData(const wxString& text);
    // Properties of the document (block -1) or of the block at that list position.
    void GetGeneralProperties(wxString& out, int block);
    // One row of column titles of a measurement window (1, 2 analysis; 3 XY; 4 FFT).
    wxString OnAddTitleToJournal(int window, const wxString& title, int row);
    // Title and measured values of one channel in a measurement window.
    wxString OnAddChDataToJournal(int mapped_index, int window);
    // The column separator of journal texts chosen in the display settings.
    wxString GetDataSeparator() const { return Separator(); }
    // The current results of the online calculations, header first while one is pending.
    wxString GetPVLoopDataString();
    wxString GetBPDataString();
    wxString GetMBDataString();
    wxString GetMCDataString();
    wxString GetOSBDataString();
    // The journal text of result row `row` of online calculation `slot` (1 … 5), header first
    // while one is pending: each result bar event carries the row it stands for, so two rows
    // drained in one refresh give two entries with their own values. A row holding no values
    // stands for the calculation's current results. Empty for any other slot.
    wxString GetOnlineDataString(int slot, const CTvxResultRow& row);

    // ---- Output states, sequences and their runner
    // 0, or 28 / 29 when the stream is not usable.
    int WriteSequenceFile(wxOutputStream& out);
    int ReadSequenceFile(wxInputStream& in);
    int ReadStates(wxInputStream& in, bool skip_to_begin);
    // One step of the running sequence (recording thread). 0, or -4 when no sequence runs or it
    // has ended.
    int GetNextMessageFromSequence();
    // The recording poll's share of the output sequences, called once per poll with the number
    // of sample rows just read: starts or stops the queued stimulator outputs, counts the wait
    // down in recorded time, starts an event's sequence of higher priority and steps the running
    // sequence when its wait is over. The rows are taken in order: each queued launch happens
    // after the rows up to its own, so that every launch of a large batch starts its sequence and
    // the running one takes the step that fell due before it. Returns what the last step returned
    // (0 without a step).
    int PollOutputSequence(long new_rows);
    // Chooses (index ≥ 0), restarts (-2) or switches off (other negative) the sequence. 0.
    int SetCurrentSequence(wxString& label, int index);
    wxString GetSequenceLabel(int index) const;
    int SetStatesAndSequences(const std::map<int, COutputState>& states, const std::vector<COutputSequence>& sequences);
    int GetStatesAndSequences(std::map<int, COutputState>& states, std::vector<COutputSequence>& sequences,
                              int& current) const;
    void SetDacSettingsVector(std::vector<CDacChannelSettings>& settings, unsigned mask, bool flag);
    std::vector<CDacChannelSettings> GetDacSettingsVector() const { return m_acquisition_settings.m_dac_settings; }
    int StopDacs(unsigned mask);
    // Fills the default output-state table into m_states (entries of other ids stay).
    void FillDefaultStates();
    // An event of the block being recorded asks for a sequence (queued for the next poll, in
    // order); `point` is the sample the event fired on (-1 none), `row` that sample's row in the
    // poll's batch (-1: after the poll's rows).
    void RequestEventSequence(int sequence, int priority, long point = -1, long row = -1);
    // Carries out the sounds and program starts the recording thread queued (GUI thread).
    void RunQueuedUiRequests();

    // ---- Export and import
    // Exports a time range of the recording (seconds over all blocks; a negative duration
    // exports everything from 0) to `path`: ".txt" text with the preferred separator, ".xls"
    // tab-separated text, ".mat" MAT-file, ".dat" series files (one per block, numbered). Text
    // goes into one file, or into numbered files per block when `file_per_block` is set and the
    // range covers more than one block. `block_count` receives the number of blocks in range.
    // 0 (also when there is nothing to export), 15 for a file that cannot be opened or written
    // or an extension of no export format, 19 for a matrix too large for a MAT-file.
    int Export(wxString& path, int& block_count, std::vector<CDisplayChannel*>& channels, double& start,
               double& duration, int mode, int N, bool titles, bool time_column, bool file_per_block);
    // Exports the blocks whose `selection` entry is non-zero, each over the same window measured
    // from its own start; text and series files are numbered per exported block, a MAT-file holds
    // one matrix per block. `exported` receives the number of blocks exported. Codes as Export.
    int ExportScopeData(wxString& path, int& exported, std::vector<CDisplayChannel*>& channels, double& start,
                        double& duration, const std::vector<int>& selection, int mode, int N, bool titles,
                        bool time_column, bool file_per_block);
    // Appends a block read from the text file of `parameters` (folder "blk<n>" in the working
    // folder) and brings the block list up to date. The block's import code; 16 when the file
    // cannot be opened and 34 for speeds below 1, both before a block is appended.
    int ImportFile(CTextImportParameters parameters);

    // ---- Files
    // File pieces of the data file.
    int SaveFilePieces(wxZipOutputStream& zip, unsigned int& crc_sum, int piece, bool skip_cursor_lookup);
    // Reads a piece (not piece 2) from `in`, which holds one entry of the data file.
    int LoadFilePiece(wxInputStream& in, int piece, wxString& name);
    // Reads one entry of a block folder (piece 2) into the matching block of `loading` (a new
    // one, a copy of the recording block, when none has the folder's number). A sample entry is
    // bounded by what its block and its own header declare, within the entry's present limit.
    // A folder whose number is too large, or whose settings hold an impossible value, is refused:
    // its block is dropped with a message in `loading`, and its further entries are not read.
    // Returns the block reader's code (0 also for a refused or skipped folder).
    int ReadBlockEntry(CBoundedInputStream& entry, const wxString& name, CLoadingBlocks& loading,
                       CProgress* progress);
    // After the last entry: the samples that waited for their settings are read, and a block
    // without a sample entry is kept without samples, with a message in `loading`. 0, or 16 when
    // stored samples could not be read (`failed` names the entry) or the user stopped.
    int FinishLoadingBlocks(CLoadingBlocks& loading, CProgress* progress, wxString& failed);
    // Leaves out the block that the entry `name` belongs to (an entry that was cut short): its
    // folder goes, and its further entries are not read. False when the name holds no block
    // folder; `folder` names the folder.
    static bool LeaveOutLoadingBlock(CLoadingBlocks& loading, const wxString& name, wxString& folder);
    // Before any entry is read: the archive's directory lists the entry `name` (see
    // CLoadingBlocks::settings_listed).
    static void ListLoadingEntry(CLoadingBlocks& loading, const wxString& name);
    // The archive's directory names the block entry `name` once more: the repeat is not read and
    // is noted in `loading`. False when the name is no block entry.
    static bool NoteRepeatedBlockEntry(CLoadingBlocks& loading, const wxString& name);
    // The loaded blocks join the block list, which holds no other (their folders stay in the
    // loading folder), and what moving their folders takes is made ready in `moves`: the folders
    // of the working folder (the replaced document's) to go aside, the loaded ones into their
    // places. Until MoveBlockFolders the document can still be put back.
    void TakeLoadedBlocks(CLoadingBlocks& loading, CBlockFolderMoves& moves);
    // The load did not finish: the loaded blocks go back to `loading` (and with it their folders).
    void GiveBackLoadedBlocks(CLoadingBlocks& loading);
    // The replaced document's block folders go aside and the loaded blocks' into their places;
    // nothing here allocates, so memory that runs out cannot stop it halfway.
    void MoveBlockFolders(CBlockFolderMoves& moves) noexcept;
    // After MoveBlockFolders: a loaded folder that did not move is moved again (its place
    // emptied) or copied, or else its block is dropped with a note in `loading`; the folders
    // that went aside are removed, several at a time.
    void FinishBlockFolderMoves(CLoadingBlocks& loading, CBlockFolderMoves& moves);
    // Piece 0 from a stream that ends where the views entry's "END_FILE" line ends.
    void LoadViewsPiece(wxInputStream& in);
    void OnDoneReadingFile();
    int SaveSelectionBlockData(wxZipOutputStream& zip, unsigned int& crc_sum, double start, double length);
    // Deletes a folder with everything in it (symbolic links are removed as links, never
    // followed). 0; kNoMemory when memory ran out before anything was removed (memory that runs
    // out never ends the program here); or 45 when anything of it stays: a file or folder that
    // cannot be removed, or `stop` (if given) that became true before it was done.
    [[nodiscard]] static int DeleteDirectory(const wxString& path, const std::atomic<bool>* stop = nullptr) noexcept;
    // Preset marks and sweep groups section; clears change flag 4.
    int WriteGenPrefFile(wxOutputStream& out);
    int ReadGenPrefFile(wxInputStream& in);
    // User paths section of the preferences file.
    void SavePaths(wxOutputStream& out) const;
    void LoadPaths(wxInputStream& in);
    void AddtoFileHistory(const wxString& path);
    // Takes every entry equal to `path` out of the recent files.
    void RemoveFromFileHistory(const wxString& path);
    wxString GetFileFromHistory(int index) const;
    // The preferences file in the user data folder: the display settings section, then the user
    // paths section. Reading a missing or unreadable file keeps what the record holds; writing
    // goes through the safe save and returns whether the file is in place.
    void ReadPreferencesFile();
    bool WritePreferencesFile();
    // The preferences file is written whenever what it holds has changed (display settings,
    // folders, recent files, scripts), so a crash loses none of it: a no-op for a module that did
    // not run Initialize, off the GUI thread (the next change or the exit writes it), and when
    // the file already holds the same.
    void OnPreferencesChanged();
    // The output-sequence file in the user data folder, written through the safe save.
    bool WriteOutSeqFile();
    // The output-sequence file is written whenever what it holds has changed (states, sequences,
    // preset marks, events), so a crash loses none of it: a no-op for a module that did not run
    // Initialize, off the GUI thread (the next change or the exit writes it), and when the file
    // already holds the same.
    void OnSequencesChanged();

    const wxString& GetUserFolder() const { return m_user_folder; }
    const wxString& GetTempFolder() const { return m_temp_folder; }
    // Moves a folder the program no longer needs aside at once and deletes it in the background
    // (CFolderSweeper). False when it could not be moved, and then it stays.
    bool DiscardFolder(const wxString& path) { return m_sweeper.Discard(path); }
    CFolderSweeper& GetFolderSweeper() { return m_sweeper; }
    wxString GetJournalPath() const { return GetJournalFilename(); }
    // Writes the empty journal document over the journal file. false when it cannot be written.
    bool WriteEmptyJournal() const;
    wxString GetOutSeqPath() const;
    // True for the module that ran Initialize (the one pDataModule designates).
    bool IsInitialized() const { return m_initialized; }
    // The user folder was reset and the program ends: the module writes no file into it any more.
    void LeaveUserFolderAlone() { m_initialized = false; }

    // ---- Chart display: filling the display channels from the blocks, the window requests and
    // the display-channel lookups.
    // Fills every display channel with the window [start, start + display time) of recorded time,
    // both settled in place. 0; 14 without display channels; 37 when the display speed is 0.
    int GetDataToDisplay(double& start, double& dspl_time);
    // Stores the display time and refills (or, while recording live, resizes the live window).
    // 0, or -5 without display channels.
    // The live window of a sweep of a scope series (the module lock held): the sweep from its
    // first row, its newest rows once it is longer than the display. The window holds the rows
    // recorded so far (the axis spans all the display's points): what lies beyond them in the ring
    // (nothing yet, or the sweep before) is not drawn.
    void ShowSweepRecordedSoFar();
    int SetDisplayTime(double& display_start_time, double& dspl_time, float& speed);
    void OnDisplayZoom(double& start, double& dspl_time, bool online);
    // A window of `dspl_time` seconds from `start` may be shown whatever the preference's display
    // point limit (the display's own limit still holds): Find's window around its cursors.
    void KeepDisplayWindow(double start, double dspl_time);
    void OnDisplayAllData(double& start, double& dspl_time, long max_points, long max_online_points);
    void OnDisplayDouble(double& start, double& dspl_time, long max_points, long max_online_points);
    void OnSetDisplayFromMenu(int preset, double& start, double& dspl_time, long max_points, long max_online_points);
    // Settles the window asked for (new_start, new_time) into start and dspl_time. A window that
    // holds more than `max_points` points is shortened around `centre` (seconds; NaN: the middle
    // of the window asked for).
    void CheckIfDisplayOptionsValid(double& start, double& dspl_time, double& new_start, double& new_time,
                                    long max_points, long max_online_points,
                                    double centre = std::numeric_limits<double>::quiet_NaN());
    int HideChannel(int ch_mapped_index, bool switch_off);
    std::vector<CDisplayChannel*> GetDisplayChPointerVector();
    CDisplayChannel* FindDsplChannel(int ch_type, int ch_index);
    std::bitset<256> GetDisplayedChannelsIndices() const { return m_acquisition_settings.m_ch_displayed; }
    double GetDisplayTime() const { return m_display_span; }
    double GetDisplayStartTime() const { return m_display_start; }
    double GetDisplayPoints() const { return m_display_points; }
    float GetCurrentMaxSpeed() const { return m_current_max_speed; }
    std::vector<double> GetDisplayTimesVector() const { return m_display_times; }
    void SetDisplayTimesVector(std::vector<double> times)
    {
        if (times != m_display_times)
            SetFileChanged();
        m_display_times = std::move(times);
    }
    int ResetDisplayedMarksLocation();

    // Most sample values one display fill puts into the display channels together (256 MB of
    // floats), and most points one channel shows of a chart window, whatever the preference.
    static constexpr double MOST_DISPLAY_VALUES = 1 << 26;
    static constexpr double MOST_CHART_POINTS = CDisplaySettings::MAX_DISPLAY_POINTS_LIMIT;

    // ---- Scope: one sweep (block) at a time, or a window of the selected sweep with others
    // overlaid and, on request, averaged.
    // Shows the whole sweep `sweep` (clamped to the blocks). 0; 14 without display channels; 37 for
    // a sweep without a speed.
    int GetSweepDataToDisplay(int& sweep, double& start, double& dspl_time);
    void SetDisplaySweep(int& sweep, double& start, double& dspl_time, float& speed);
    void SetDisplaySweepFromMenu(int preset, int& sweep, double& start, double& dspl_time, float& speed);
    // Fills the window [start_time_in_blk, + dspl_time) of the selected sweep and of every sweep
    // whose `selection` entry is non-zero (missing entries count as not selected). Returns the
    // longest sweep's time span.
    double UpdateScopeDisplayGraph(bool average, int& sweep_index, double& blk_start_time, double& start_time_in_blk,
                                   double& display_start_time, double& dspl_time, float& speed,
                                   const std::vector<int>& selection);
    // The time axis of the scope display UpdateScopeDisplayGraph filled: the five labels run on
    // the selected sweep's own clock from `start_time_in_blk`, also past the sweep's end when the
    // display is longer (a longer sweep in the file), never into the next sweep's times.
    void GetSweepTimeLabelArray(wxArrayString& labels, int sweep_index, double start_time_in_blk);

    // ---- Cursors, times and Find. Display index i shows recorded time display start +
    // i / display speed; clock seconds from the file start include the pauses between blocks.
    // Places both cursors at two recorded times. 0.
    int SetCursorPosition(double time1, double time2, bool online);
    void OnLockCursors();
    bool GetCursorSeparationLock() const;
    // One Find step (an AutoFind step when `repeat`): moves both cursor times by the find settings
    // and adds the marks they ask for. 0; 21 nothing recorded; 53 nothing (more) found; 55 a found
    // time outside the recording.
    int FindAndPlaceCursors(bool repeat, double& time1, double& time2);
    // The recorded time that shows `seconds` after the file start (in clock time mode: the time of
    // day `seconds` on the file's start date).
    double GoToTime(long seconds);
    // The start clock time of the block under display index `index`; `time_in_block` receives the
    // seconds into it.
    wxDateTime GetTimeAtCursor(double& time_in_block, int index);
    // Clock seconds from the file start at display index `index`.
    double GetTimeAtCursor(long index);
    wxString GetFileTimeAtCursor(long index);
    wxString GetTimeLabel(wxString& label, wxString& value, bool live);
    void GetTimeLabelArray(wxArrayString& labels, bool online);
    // The five labels of a time axis at `seconds`, in one form (clock times in the clock mode).
    void FormatAxisTimes(const double (&seconds)[5], wxArrayString& labels) const;
    // Clock seconds of the time axis at display point `point` (which may lie between samples or
    // past the recording's end).
    double AxisSecondsAt(double point);
    // The elapsed-time text of every cursor, label and axis: " 500.00 msec", " 12.345 sec",
    // " 1:15.500 ", " 1:02:5.000 ".
    // After a fill over fewer points than `shown_points`: a cursor left beyond the display moves
    // both cursors to their places relative to the display.
    void KeepCursorsOnDisplay(double shown_points);
    static wxString MyFormatTime(double seconds);
    // The same in the form of the larger of `seconds` and `form_of`: the labels of one axis share
    // the form of its largest time (" 0.000 sec" beside " 2.500 sec", " 0:50.000 " beside
    // " 1:15.500 ").
    static wxString MyFormatTime(double seconds, double form_of);
    // The elapsed-time labels of one axis at `seconds`, all in the form of the largest.
    static std::vector<wxString> AxisTimeTexts(const double* seconds, size_t count);
    // 0, or 36 when an index is negative. `first` names the block holding the earlier time; `second`
    // names a block only when both times lie in the same one (else both may be null). The blocks
    // are those of the display: on the paused display of a recording, the block being recorded
    // is the last.
    int FindBlksContainingCursors(CBlock*& first, CBlock*& second, long index1, long index2);
    // The samples of channel `id` of the block holding both cursors; null otherwise.
    const std::deque<float>* GetConstDataVectorForCurrentBlk(int id, float& speed);

    // ---- Window functions: the column lists of the analysis, XY, online XY and FFT windows and
    // their values between the cursors.
    // Menu id `fn_id` appended (column outside the list) or put into `column`; -1 deletes `column`.
    void AddReplaceAwinFn(int fn_id, int column);
    void AddReplaceXYwinFn(int fn_id, int column);
    void AddReplaceOnlineXYwinFn(int fn_id, int column);
    void AddReplaceFFTwinFn(int fn_id, int column);
    int GetAwinValueVector(CDisplayChannel* channel, wxArrayString& values);
    wxArrayString* GetXYwinValueVector(CDisplayChannel* x, CDisplayChannel* y);
    wxArrayString* GetOnlineXYwinValueVector(CDisplayChannel* x, CDisplayChannel* y);
    // The spectrum window's functions over bins `first` .. `end` of `spectrum`, the power spectrum
    // of segments of `points` samples.
    wxArrayString* GetFFTwinValueVector(CDisplayChannel* channel, std::vector<double>& spectrum, long points, long first,
                                        long end);
    wxString GetXYDataString();
    wxString GetFFTDataString();
    std::vector<FN_STRUCT>* GetXYwinFnMap() { return &m_xywin_fn_map; }
    std::vector<FN_STRUCT>* GetOnlineXYwinFnMap() { return &m_online_xywin_fn_map; }
    std::vector<FN_STRUCT>* GetFFTwinFnMap() { return &m_fftwin_fn_map; }

private:
    // Empties the working folder, or where what is in it cannot all go, moves the document to a
    // fresh folder beside it (and says so); false when no working folder could be made.
    bool StartEmptyWorkingFolder();
    // Where a recorded time lies: its block, the seconds into it and the block's limits.
    struct BlockTime
    {
        std::list<CBlock>::iterator block;
        double in_block = 0.0;
        double block_start = 0.0;
        double block_end = 0.0;
    };
    bool LocateBlock(double t, BlockTime& where);
    // `asked` display points per sweep for a fill of `sweeps` sweeps, cut to `limit` and to what
    // keeps the whole fill over every display channel within MOST_DISPLAY_VALUES values. A cut is
    // logged for the user once, until a fill is whole again.
    double LimitDisplayPoints(double asked, double limit, int sweeps);
    // Moves one Find cursor from `t` (in the block `from`); true when its feature was found.
    bool MoveFindCursor(int cursor, double& t, const BlockTime& from, double old_time2);
    // Clock time mode: the clock time `seconds` after the file start as the locale shows times.
    wxString ClockTimeText(double seconds) const;
    // Seconds from the file start to the newest sample of the recording under way: its start
    // clock time plus the samples read so far over the sampling speed (the samples, not the wall
    // clock, give the time, as for the "Time" label).
    double LiveRecordingSeconds();
    wxArrayString* XYValues(CDisplayChannel* x, CDisplayChannel* y, bool online);

public:

    // ---- Members (declaration order of the model)
    std::bitset<32> m_changed_parts;
    // The settings a save writes, as they were when the document last matched its file.
    wxString m_unchanged_settings;
    wxString SettingsText() const;
    CStatusInfo m_status_info;
    std::atomic<int> m_thread_state{0};
    wxString m_user_name;
    wxString m_user_email;
    float m_current_max_speed = 200.0f;
    double m_display_start = 0.0;
    double m_display_span = 10.0;
    CBlock m_template_block;
    wxDateTime m_file_start_time;
    std::list<CMark> m_mark_container;
    // Every block's marks on the file's time line, made when first asked for (GetMarkTimeVector)
    // after the blocks or their marks changed: an opened file does not hold each mark twice.
    std::vector<MarkValueTime> m_mark_times;
    bool m_mark_times_made = false;
    CAcquisitionModule m_acquisition_module;
    int m_last_error = 0;
    wxString m_user_folder;
    int m_current_sequence = -1;
    int m_sweep_start_sequence = -1;
    int m_sequence_priority = -1;
    int m_sequence_step = 0;
    // Seconds left before the sequence may step again; a double, so that long waits counted down
    // in small polls end on time.
    double m_sequence_wait = 0.0;
    int m_sequence_repeats = 0;
    // The sample of the block being recorded at which the running sequence stands when an event
    // started it (its firing sample, moved on by every wait passed); -1 when the sequence runs at
    // the newest sample. Its marks go there.
    std::atomic<long> m_sequence_point{-1};
    CSequenceMessage m_sequence_message;
    CSequenceMessage m_pending_message;
    std::vector<float> m_read_buffer;
    int m_read_buffer_length = 0x1FFFF;
    std::atomic<int> m_record{0};
    double m_total_time = 0.0;
    double m_last_block_offset = 0.0;
    std::vector<CDisplayChannel> m_display_channels;
    CDataModuleThread* m_thread = nullptr;
    std::atomic<int> m_pending_flags{0};
    CProgress* m_progress = nullptr;
    int m_time_mode = 0;
    float m_status_counter = 0.0f;
    wxString m_temp_folder;
    CFolderSweeper m_sweeper;
    double m_display_points = 1000.0;
    // The most points a display the program made itself held in this document (a chart
    // recording's live display, the window Find widened for its cursors): recorded data are shown
    // in a window as long, even beyond the preference's display point limit.
    double m_kept_display_points = 0.0;
    bool m_display_paused = false;
    // The sample count of the block being recorded when its display was paused.
    long m_paused_points = 0;
    wxArrayString m_preset_marks;
    CDisplaySettings m_display_settings;
    wxArrayString m_block_names;
    int m_sweeps_left = 0;
    wxArrayString m_xy_values;
    wxArrayString m_online_xy_values;
    wxArrayString m_fft_values;
    CAcquisitionSettings m_acquisition_settings;
    std::list<CBlock> m_block_list;
    std::vector<COutputSequence> m_sequences;
    std::map<int, COutputState> m_states;
    std::vector<CEvent> m_events;
    std::atomic<unsigned> m_dac_start_mask{0};
    std::atomic<unsigned> m_dac_stop_mask{0};
    std::atomic<bool> m_dac_start_flag{false};
    std::vector<FN_STRUCT> m_awin_fn_map;
    std::vector<FN_STRUCT> m_xywin_fn_map;
    std::vector<FN_STRUCT> m_fftwin_fn_map;
    std::vector<FN_STRUCT> m_online_xywin_fn_map;
    float m_max_block_speed = 0.0f;
    double m_max_time_span = 0.0;
    std::vector<CSweepGroup> m_sweep_groups;
    wxArrayString m_path_array;
    wxString m_current_setting_list = wxT("Settings/default.tvxgrp");
    CSettingInfo m_setting_info;
    CFindCalculation m_find_calc_data;
    std::deque<wxString> m_file_history;
    // What the preferences file holds, as last read or written.
    std::string m_preferences_written;
    wxString m_last_setting_path;
    // The data file read last (or being read), for the messages about its content.
    wxString m_current_file;
    wxString m_data_folder;
    unsigned m_display_length = 0xFFFFF;
    std::vector<CScriptingInfo> m_scripting_array;
    std::vector<CTvxOnlineCalcData*> m_online_calc_list;
    CTvxOnlineCalcData m_pvloop_data;
    CTvxOnlineCalcData m_bp_data;
    CTvxOnlineCalcData m_mb_data;
    CTvxOnlineCalcData m_mc_data;
    CTvxOnlineCalcData m_osb_data;
    std::vector<CPlaybackExerciseSettings> m_playback_settings;
    long m_saved_cursor1 = -1;
    long m_saved_cursor2 = -1;
    std::vector<double> m_display_times;
    wxString m_audit_filename;
    COfflineCalcData m_adv_analysis_settings[NUM_ANALYSIS_TYPES];
    int m_recording_block_index = -1;

    // Kept with the data file: the text-import record, the display start before the last load
    // and the span written by a selection save (seconds).
    CTextImportParameters m_import_parameters;
    double m_undo_display_start = 0.0;
    double m_selection_length = 10.0;

    // ---- Recording: control, thread, polls and device choice (code in src/acquisition/)
    // Starts a preview (flags 0) or a recording (0x1) in the current acquisition mode; the display
    // time is raised to at least 10 samples and written back. 0, 43 when the data folder cannot be
    // created, or the code of the failed step. During a run: 0, and a preview asked to record
    // records from the next poll.
    int Start(int flags, double& display_time, bool continuation = false);
    int StartChartAcquisition(int flags);
    int StartScopeRepetitiveAcquisition(int flags);
    int StartScopeMultipeSweepAcquisition(int flags);
    int ContinueScopeAverageAcquisition(int flags);
    // Continues a series after a sweep or chart part (GUI thread, on the sweep event). Between
    // two sweeps the GUI thread does not wait: a waiter thread sends the sweep event again when
    // the next sweep is due, and that event starts it. An event that comes after a Stop starts
    // nothing.
    void OnPartMultipleSweepAcquired();
    // Whether a sweep series waits for its next sweep (no sweep running, the series not ended).
    bool IsBetweenSweeps() const { return m_next_sweep_pending.load(); }
    // Ends the thread (joined), then stops the devices and closes the block. `final_stop` keeps
    // or drops the block, forms the sweep group and posts the stopped event.
    int Stop(bool final_stop);
    // Program exit: a recording is stopped and kept (and marked changed), a preview dropped.
    int Exiting_StopAcquisitionIfNeeded();
    int OnPauseDisplay();
    int OnResumeDisplay();
    int TestDevice();
    int TestHardwareDevice();
    // The four polls of the recording thread.
    int ReadAndSaveData();
    int ReadAndSaveMultipleDeviceData();
    int ReadAndSaveScopeData();
    int ReadAndSaveMultipleDeviceScopeData();
    wxArrayString FindDevices(int& count, bool send_event);
    // Devices without hardware of `codes`; with `simulate` those of models it gives a unit for
    // record from that simulated unit (CAcquisitionModule::CreateDummyDevice).
    int CreateDummyDevice(std::vector<int> codes, wxString& file_name, SimulatedUnitMaker simulate = nullptr);
    // Whether a unit of the maker is on the USB now (the devices in use stay as they are).
    bool IsUnitConnected() const { return m_acquisition_module.IsUnitConnected(); }
    int SetCurrentDevices(const wxArrayString& keys);
    int SelectCurrentDevice(const wxString& key);
    int DeviceSetup();
    int GetCurrentHardwareInfo(wxString& name, wxString& serial, wxString& firmware);
    CTvxOnlineCalcData* GetOnlineData(int type);
    void SetOnlineData(const CTvxOnlineCalcData& record, int type);
    // Queues a mark for the block being recorded; the next poll takes every queued mark. Between
    // two parts of a Chart:Multiple series the mark waits for the next part's first sample. 0.
    int AddOnlineMark(const wxString& text, int channel);
    // Whether a typed mark is one of the recording's: a recording to disk runs, or a
    // Chart:Multiple series is between two of its parts.
    bool TakesOnlineMarks() const
    {
        const int record = m_record.load();
        return ((record & RECORD_RUNNING) && (record & RECORD_SAVE)) || m_between_chart_parts.load();
    }
    CStatusInfo* GetStatusInfoPtr() { return &m_status_info; }
    int GetCurrentSequenceIndex() const { return m_current_sequence; }
    int GetNumStim() const { return m_acquisition_settings.m_num_dac_ch; }
    // The block being recorded, null outside a run (read it under the module lock).
    COnlineBlock* GetRecordingBlock() { return m_online_block.get(); }
    // Joins a thread that is still there (module end).
    void EndRecordingThread();
    // Ends the waiter of the wait between sweeps (joined); the wait itself stays as it is.
    void EndSweepWaiter();

    std::unique_ptr<COnlineBlock> m_online_block;
    unsigned m_online_points = 0;
    int m_first_sweep_block = 0;
    std::mutex m_online_mark_mutex;
    std::deque<std::pair<wxString, std::pair<int, long>>> m_online_marks;
    std::mutex m_start_gate_mutex;
    std::condition_variable m_start_gate;
    bool m_start_posted = false;
    // The wait between two sweeps of a series, on the process clock: the sweep now ending started
    // at m_sweep_started_at, the next is due at m_next_sweep_due. m_sweep_record_flags keeps the
    // recording's flags for a Stop in the wait.
    std::atomic<bool> m_next_sweep_pending{false};
    // A Chart:Multiple series to disk has stopped one part and not yet started the next.
    std::atomic<bool> m_between_chart_parts{false};
    // The series ended, or its next part did not start: the marks typed between its parts go
    // onto the last sample of its last part.
    void KeepMarksTypedBetweenParts();
    std::chrono::nanoseconds m_sweep_started_at{0};
    std::chrono::nanoseconds m_next_sweep_due{0};
    // The next part of a chart series is due at m_next_sweep_due; a part that started late was
    // told once.
    bool m_chart_part_due = false;
    bool m_late_part_told = false;
    int m_sweep_record_flags = 0;
    // Recorded values that their channel's calibration took beyond what a sample holds, gathered
    // from each part of a recording as it stops and told once, at the stop that ends it.
    struct RecordingOverflows
    {
        long count = 0;
        wxString channel;
        float raw = 0.0f;
        double seconds = -1.0;
        int block = 0;
    };
    RecordingOverflows m_recording_overflows;
    // While a part of a chart series that another part follows is stopped (GUI thread): the
    // overflows wait for the series' end.
    bool m_series_goes_on = false;
    void GatherCalibrationOverflows(const CBlock& block);
    void TellCalibrationOverflows();

private:
    // Starts the next sweep of a series once its wait is over (GUI thread).
    void StartNextSweep();

    std::thread m_sweep_waiter;
    std::atomic<bool> m_sweep_waiter_cancel{false};
    // Notices the waiter sent that the GUI thread has not taken yet.
    std::atomic<int> m_waiter_notices{0};

    // A sound or program start the recording thread asks the GUI thread for.
    struct UiRequest
    {
        enum Kind { SOUND, BELL, PROGRAM } kind;
        wxString path;
    };

    CTvxOnlineCalcData* OnlineRecord(int k);
    bool GetNextSequenceToFire(CEventLaunch& launch);
    void QueueUiRequest(UiRequest::Kind kind, const wxString& path);
    wxString OnlineDataString(CTvxOnlineCalcData& record, const CTvxResultRow& row, const wxString* labels,
                              size_t label_count, const wxString& separator, bool pv_format);
    wxString PVLoopDataString(const CTvxResultRow& row);
    // The record's working results as one row, read under the module lock.
    CTvxResultRow CurrentOnlineRow(const CTvxOnlineCalcData& record);
    wxString Separator() const;

    std::mutex m_module_mutex;
    CUiServices* m_ui = &GetNullUiServices();
    bool m_initialized = false;
    // A display fill was cut and the user was told; cleared by the next whole fill.
    bool m_display_cut_told = false;

    // Event-started sequences waiting for the next poll, oldest first (leaf lock).
    std::mutex m_event_slot_mutex;
    std::deque<CEventLaunch> m_event_launches;

    // Sounds and programs queued by the recording thread (leaf lock), and the user's answer for
    // each program path during this run (GUI thread only).
    std::mutex m_ui_queue_mutex;
    std::vector<UiRequest> m_ui_requests;
    std::map<wxString, bool> m_program_answers;
};

// The data module that ran Initialize (the document's); null before that.
extern CDataModule* pDataModule;
