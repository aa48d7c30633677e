// The document: the one facade through which every window reaches the data. It holds the data
// module by value, the views, the display window with its one-step undo, the scope display state
// and a few per-document values saved in the data file, and most of its operations forward to the
// data module. It also owns the start-up duties of the user data folder: the trace log with its
// run marker, crash detection and the crash files, the factory reset and the current settings.
//
// Everything runs on the GUI thread. Questions and messages go through the data module's
// `CUiServices`; the dialogs of other windows go through `CDocumentDialogs`.
#pragma once

#include <bitset>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "app/CDocumentDialogs.h"
#include "app/DocumentFunctions.h"
#include "app/InstanceLock.h"
#include "datamodule/CDataModule.h"
#include "model/CMainWinChView.h"
#include "model/CTextImportParameters.h"

class CProgress;
struct GasReading;
class wxMenu;
class wxScrollBar;
class wxScrollEvent;
class wxZipOutputStream;

// The journal's printing page in the user data folder ("htmlprint.htm"); set by Initialize.
extern wxString html_print_filename;

class CPtlDocument
{
public:
    static constexpr double SOFTWARE_VERSION = 2.342;

    CPtlDocument();
    // Saves the current settings and writes the clean-exit marker, when Initialize ran and the
    // program ends in order.
    virtual ~CPtlDocument();
    // A document is never duplicated.
    CPtlDocument(const CPtlDocument&) = delete;
    CPtlDocument& operator=(const CPtlDocument&) = delete;

    // The user interface: questions and messages (null: the null services, which answer No or
    // Cancel) and the other windows' dialogs (null: all cancelled). Both are borrowed.
    void SetUiServices(CUiServices* services);
    void SetDocumentDialogs(CDocumentDialogs* dialogs);
    CDocumentDialogs& GetDocumentDialogs() const { return *m_dialogs; }

    // ---- Lifecycle, trace log and crash recovery
    void Reset();
    // Start-up: user folder and its lock, factory reset on request, trace log and crash detection
    // (once per process), the working folders, the banner, the data module. When another program
    // holds the user folder's lock, nothing of the folder is read or written and the document
    // stays uninitialised (IsAnotherInstanceRunning).
    void Initialize();
    // Another program runs on the user folder: this start must leave it alone.
    bool IsAnotherInstanceRunning() const { return m_other_instance; }
    // The user folder's lock cannot be made at all (a folder that cannot be made or written, a
    // lock file that is a link or no plain file, a file system without locks): another program
    // may use the folder unseen, so this start leaves it alone as well, and the document stays
    // uninitialised. The message for the user says why and what to do; empty when locked.
    const wxString& GetUserFolderLockProblem() const { return m_lock_problem; }
    // Its process id as it recorded it (0 when unknown).
    long GetRunningInstancePid() const { return m_running_instance_pid; }
    // Asks the program that runs on the user folder to come to the front; true when it answered.
    bool AskRunningInstanceToComeForward() const;
    // What this program does when a later start asks it to come to the front; runs on a thread of
    // its own (so it hands the work to the GUI thread), and may be set at any time.
    void SetComeForwardHandler(std::function<void()> handler);
    // The language code to run with (58, 78, 87, 151 or 43); asks on the first run or when forced.
    int GetLanguage(bool force);
    // Makes the crash files; asks "Try to recover Data?" unless quiet. The crash archive of the
    // working folder counts only once it has been written and read back whole; otherwise its path
    // is empty and GetCrashArchiveProblem says why. An earlier crash archive is moved aside first
    // (KeepEarlierCrashArchive), never replaced. Always true.
    bool BackupLogFiles(bool quiet);
    // What archiving a folder has done: the entries written, and the bytes handled of the bytes
    // to handle (each file is written, then read back), which the progress gauge shows.
    struct FolderArchiving
    {
        std::vector<FolderArchiveEntry> entries;
        long long total = 0;
        long long done = 0;
    };
    // Adds the folder `relative` of `root` with everything below it to the archive, under entry
    // names relative to `root` with "/" between the parts, and lists them in `archiving`. False
    // when any file or sub-folder could not be added or the progress was aborted.
    bool ZipDirectory(wxZipOutputStream& zip, const wxString& root, const wxString& relative, CProgress* progress,
                      FolderArchiving& archiving);
    // Why the last crash archive does not count (empty when it does, or none was asked for).
    const wxString& GetCrashArchiveProblem() const { return m_crash_archive_problem; }

    // ---- Working copies kept after a crash ("unrecovered_" and a date in the user folder)
    // The kept folders the start offers, oldest first: not the one this start kept. Then the
    // folders of earlier sessions holding recorded data that could not be moved aside, under the
    // names they have.
    std::vector<wxString> GetKeptFolders() const;
    // Offers a kept folder: says where it is and what it holds, and lets the user recover it (when
    // the disk has room for it), keep it for a later start (also Cancel), or delete it (asked once
    // more). Recovered, it is archived as the crash recovery does (with the current settings), the
    // archive is checked and its path returned. Empty otherwise, or when the archive fails (which
    // is said); the folder stays unless the user deleted it.
    wxString OfferKeptFolder(const wxString& folder);
    // The kept folder's archive was opened: the folder goes.
    void ForgetKeptFolder(const wxString& folder);

    // ---- Crash archives made at a start that then opened something else
    // The crash archive of this start was not opened (another operation was chosen): it is kept
    // under a name of its own ("unopened_crash_data_" and a date) to be offered at the next
    // start, and the user is told where. False when there was none or it could not be renamed.
    bool KeepUnopenedCrashArchive();
    // Until this start's crash archive is opened or kept so, the working folder it was made of
    // stays too, as a kept folder of its own (a start killed before that leaves the recording
    // where the next start offers it). Taken: the archive stands for the folder, which goes.
    // Not opened: the folder stays where the user is told, and the next start offers it.
    void CrashArchiveTaken();
    void CrashArchiveNotOpened();
    // The archives kept so, oldest first: not the one this start kept.
    std::vector<wxString> GetUnopenedCrashArchives() const;
    // Says where the archive is and asks whether to open it; true on Yes.
    bool OfferUnopenedCrashArchive(const wxString& archive);
    // The archive was opened: it is kept as an earlier crash archive is, and not offered again.
    void ForgetUnopenedCrashArchive(const wxString& archive);
    // Asks, then deletes the user folder's preferences and files, keeping the recorded data it
    // holds (the crash archives, working folders kept after a crash). True when deleted.
    bool DeleteUserPreferences();
    void CreateDefaultSettings();
    // 0, or the save's code (also written to the trace log).
    int SaveCurrentSettings();
    // What the user reads when SaveCurrentSettings gave `result`: which file could not be
    // written, why, and that a change of the settings is not kept until it can be.
    wxString SettingsNotWrittenText(int result) const;
    // The current settings file follows each change of the settings, so that a run that ends
    // abnormally leaves the settings it had for the next start's "Load last used settings": a
    // no-op before Initialize, off the GUI thread, during a recording (its stop writes the file),
    // while a load or a save of the document is under way, and before the run's first load.
    // A change that cannot be written is told (once, until the file is written again).
    void OnSettingsChanged();
    // The last load or save under way ended: a change held back meanwhile is written now.
    void OnSettingsHoldEnded();
    void SaveIfCrashed();
    bool IsCrashed() const { return m_crashed; }
    // The program is ending through a fault (an exception nobody handled): `what` goes to the
    // trace log, and the end leaves the run marker and the settings as they are, so the next
    // start offers the recovery.
    void SetAbnormalEnd(const wxString& what);
    // The factory reset was done and the program ends: nothing more is written into the user
    // folder (its settings and preferences stay deleted).
    void EndAfterFactoryReset();
    wxString GetCrashDataFile() const { return m_crash_data_file; }
    // Whether `path` names the crash archive of the user folder (which the next recovery moves
    // aside), an earlier one moved aside, or the archive of a kept folder: a document read from it
    // has no file of its own.
    bool IsCrashArchive(const wxString& path) const;
    wxString GetCrashSettingFile() const;
    wxString GetCrashLogFile() const;
    const wxString& GetUserFolder() const { return m_user_folder; }

    // ---- Files. Saves return 0 or 15 (the previous file untouched); LoadFile 0 or 16.
    // A data file always holds the sequences and events; `with_sequences` adds them to a settings
    // file. A data file that another program changed or replaced since this document opened or
    // saved it is saved over only when the user says so; otherwise it stays as it is and the
    // result is kChangedElsewhere.
    int SaveFile(const wxString& path, bool settings_only, bool with_sequences);
    // The sequences of a sequence file into the open document, which keeps its recording.
    int LoadOutputSeqFile(const wxString& path);
    int SaveSelection(const wxString& path);
    // A load that fails (16) leaves the document as it was; `cancelled`, when given, tells
    // whether the user stopped it.
    int LoadFile(const wxString& path, bool& checksum_mismatch, bool load_journal, bool* cancelled = nullptr);
    int NewFile(bool save_current);
    int SaveOutputSeqFile(const wxString& path);

    // ---- Acquisition settings and hardware queries
    void SetAcquisitionSettings(const CAcquisitionSettings& settings, bool keep_display_time, bool send_event);
    void OnAcquisitionSettingsChanged();
    int HideChannel(int mapped_index);
    bool IsRecordingInScopeMode();
    wxString GetStimSettingsFolder();
    wxString GetDeviceExptAppendString();

    // ---- Hardware search and recording control
    // Searches the devices and returns how many were found. With two or more the user orders
    // them; with none the user picks a device type to simulate (the playback file or several
    // devices among them), and the program records from simulated units of that type.
    // `send_event` announces the changed acquisition settings, `show_message` shows what was
    // found.
    int FindHardware(bool send_event, bool show_message);
    // Starts a preview (64), a recording (65) or turns a running preview into a recording (1),
    // with the remembered output sequence. While the session's device-type answer holds, a unit
    // plugged in since is searched for first. After "No Device Found" or a failed device command
    // the devices are searched again without asking the device type again; when exactly one unit
    // is found, or none and the answer's simulated devices are made again, the start is tried
    // once more after 100 ms. 0 or the data module's code.
    int StartRecording(int record_mode);
    // Stops a preview or recording and keeps what was recorded.
    int StopRecording();
    // The names, serial numbers and firmware numbers of the devices in use ("None" and 7 without
    // a device); also recorded in the acquisition settings and as the last used hardware.
    int GetCurrentHardwareInfo(wxString& name, wxString& serial, wxString& firmware);
    // Runs the self-test of the device in use on the recording thread; its report arrives
    // through GetTestReportString.
    int TestDevice();
    // After each sweep of a multiple-sweep recording: the data module counts the sweeps left and
    // sets the display for the next one.
    void OnPartMultipleSweepAcquired() { m_data_module.OnPartMultipleSweepAcquired(); }

    // ---- Views
    CMainWinChView* GetCurrentView();
    bool IsDefaultView() const;
    int SetCurrentView(int n);
    int UpdateCurrentView();
    int CreateNewView();
    int DuplicateView();
    int DeleteCurrentView();
    std::vector<CMainWinChView>& GetViews() { return m_main_window_view; }
    int GetCurrentViewIndex() const { return m_current_view; }

    // ---- Import and export
    int ImportFile(CTextImportParameters parameters);
    int Export(wxString& path, int& block_count, int window_kind, int decimation_type, int decimation_value,
               bool titles, bool time_column, bool file_per_block);
    int ExportScopeData(wxString& path, int& count, const std::vector<int>& sweeps, int decimation_type,
                        int decimation_value, bool titles, bool time_column, bool file_per_block);

    // ---- Display and cursors
    int SetDisplayTime();
    // Shows the last screenful of what has been recorded; a recording shorter than the display
    // time is shown from its start, never from before it.
    int ShowRecordingEnd();
    float GetSamplingSpeed() const { return m_data_module.GetSamplingSpeed(); }
    double GetTotalTimeInFile() const { return m_data_module.GetTotalTimeInFile(); }
    void SetStatusUpdateControls(CProgress* progress);
    wxString GetDisplayTimeLabel() const;
    void OnDisplayZoom(bool online);
    void OnDisplayUndo(bool online);
    void OnDisplayHalf(bool online);
    void OnDisplayDouble();
    void OnScopeDisplayDouble();
    void OnSetDisplayFromMenu(int index);
    void SetPreferedDisplayTime();
    void SetCurrentSweepIndex(int sweep) { m_current_sweep_index = sweep; }
    int GetCurrentSweepIndex() const { return m_current_sweep_index; }
    double GetMaxScrollPos() const;
    int SetScrollPosition(wxScrollEvent& event);
    // The same for a scroll event of `type` (wxEVT_SCROLL_*) at `position`.
    int SetScrollPosition(int type, int position);
    // Defined in the library with windows.
    void SetScrollbarPosition(wxScrollBar* bar);
    void OnAutoScaleAll();
    // Defined in the library with windows; the caller owns the menu.
    wxMenu* CreateDisplayTimeMenu();
    // ---- Advanced and Experiment menus and the script list (defined in the library with
    // windows; the caller owns the menus). The flags tick the items of the shown result bars:
    // PV loop, blood pressure, breath by breath, mixing chamber, OSB.
    wxMenu* GetScriptingMenu(bool pv_loop, bool blood_pressure, bool breath_by_breath, bool mixing_chamber, bool osb);
    wxMenu* GetExperimentMenu();
    // The script list editor; OK stores the edited list, Cancel keeps the old one.
    void ManageScripts();
    void OnManageDisplayMenu();
    wxString GetTimeLabel(wxString& label, wxString& value, bool whole_file)
    {
        return m_data_module.GetTimeLabel(label, value, whole_file);
    }
    // Freezes the display of a running recording on its last screenful; the data module's code
    // (8 when nothing runs or the display is already paused).
    int OnPauseDisplay();
    int OnResumeDisplay();
    // Shows sweep `sweep` (the data module may move it to a sweep that exists) and starts the
    // scope display state from it.
    void SetDisplaySweep(int& sweep);
    void UpdateScopeDisplayGraph(const std::vector<int>& selected, bool average);
    // The scope display's time axis on the selected sweep's clock (see the data module's).
    void GetSweepTimeLabelArray(wxArrayString& labels)
    {
        m_data_module.GetSweepTimeLabelArray(labels, m_current_sweep_index, m_scope_display[1]);
    }
    // One Find step; the window widens to 1.5 times the found span when that is longer than the
    // window and is centred on the two found times. The data module's code.
    int FindAndPlaceCursors(bool next);
    // Centres the window on the file time of `seconds` and puts the cursors at a third and two
    // thirds of it. Always 0.
    int GoToTime(long seconds);
    int SetCursorPosition(double time1, double time2, bool online);
    void GetTimeLabelArray(wxArrayString& labels, bool online) { m_data_module.GetTimeLabelArray(labels, online); }
    double GetTimeAtCursor(long index) { return m_data_module.GetTimeAtCursor(index); }
    void OnLockCursors() { m_data_module.OnLockCursors(); }
    bool GetCursorSeparationLock() const { return m_data_module.GetCursorSeparationLock(); }

    // ---- Marks, channels and settings
    CStatusInfo* GetStatusInfoPtr() { return &m_data_module.m_status_info; }
    CAcquisitionSettings* GetAcquisitionSettings();
    CDisplayChannel* FindDsplChannelByMappedIndex(int& mapped_index)
    {
        return m_data_module.FindDsplChannelByMappedIndex(mapped_index);
    }
    std::vector<CDisplayChannel*> GetDisplayChPointerVector() { return m_data_module.GetDisplayChPointerVector(); }
    wxArrayString* GetPresetMarksVector();
    int SetPresetMarksVector(const wxArrayString& marks)
    {
        const int result = m_data_module.SetPresetMarksVector(marks);
        OnSettingsChanged();
        return result;
    }
    wxArrayString* GetBlockNameVector();
    std::list<CMark>* GetMarkContainer();
    int ResetDisplayedMarksLocation();
    CCompChannelSettings GetCompChannelSettings(int menu_id, int source_id, CChannelUnitsSettings* units);
    std::vector<CDacChannelSettings> GetDacSettingsVector();
    void SetDacSettingsVector(std::vector<CDacChannelSettings>& settings, unsigned int mask, bool start_now);
    void GetChTitlesMap(std::map<int, wxString>& titles);
    int AddAutomarks(CAutoMarkData& request, wxString& text);
    std::vector<CSweepGroup> GetSweepGroupVector();
    void SetSweepGroupVector(std::vector<CSweepGroup> groups);
    int GetStatesAndSequences(std::map<int, COutputState>& states, std::vector<COutputSequence>& sequences,
                              int& current);
    int SetStatesAndSequences(std::map<int, COutputState>& states, std::vector<COutputSequence>& sequences);
    wxString GetCurrentSequenceLabel() const;
    int SetCurrentSequence(wxString& label, int index);
    int OnDataChanged() { return m_data_module.OnDataChanged(); }
    void OnLanguageChange() {}
    CSettingInfo GetSettingInfo() const { return m_data_module.GetSettingInfo(); }
    void SetSettingInfo(CSettingInfo info) { m_data_module.SetSettingInfo(info); }
    void GetGeneralProperties(wxString& out, int block) { m_data_module.GetGeneralProperties(out, block); }
    CFindCalculation GetFindCalcData() const { return m_data_module.GetFindCalcData(); }
    int SetFindCalcData(const CFindCalculation& data) { return m_data_module.SetFindCalcData(data); }
    CChannelUnitsSettings* GetChannelUnitsSettings(int ch) { return m_data_module.GetChannelUnitsSettings(ch); }
    int GetNumAnalogCh() const { return m_data_module.GetNumAnalogCh(); }
    wxDateTime GetFileStartTime() const { return m_data_module.GetFileStartTime(); }
    wxArrayString GetPathArray() const { return m_data_module.GetPathArray(); }
    void SetPathArray(wxArrayString paths) { m_data_module.SetPathArray(paths); }
    wxString GetCurrentSettingList() const { return m_data_module.GetCurrentSettingList(); }
    void SetCurrentSettingList(wxString list) { m_data_module.SetCurrentSettingList(list); }
    bool IsFileChanged() const { return m_data_module.IsFileChanged(); }
    void SetFileChanged() { m_data_module.SetFileChanged(); }
    wxString GetFileFromHistory(int index) const { return m_data_module.GetFileFromHistory(index); }
    int GetRecordingMode() const { return m_data_module.GetRecordingMode(); }
    int StopDacs(unsigned int mask) { return m_data_module.StopDacs(mask); }
    void GetTestReportString(wxString& report) { m_data_module.GetTestReportString(report); }
    void EnableOnline(int type, bool on) { m_data_module.EnableOnline(type, on); }
    std::vector<CEvent> GetEventVector() const { return m_data_module.GetEventVector(); }
    void SetEventVector(std::vector<CEvent>& events)
    {
        m_data_module.SetEventVector(events);
        OnSettingsChanged();
    }
    int DeleteSweep(int sweep) { return m_data_module.DeleteSweep(sweep); }
    int EditSweepTitle(int sweep) { return m_data_module.EditSweepTitle(sweep); }
    int SetSweepTitle(int sweep, const wxString& title) { return m_data_module.SetSweepTitle(sweep, title); }
    int DeleteSweepGroup(int group) { return m_data_module.DeleteSweepGroup(group); }
    wxString GetLastError() const { return m_data_module.GetLastError(); }
    static wxString GetError(int code) { return CDataModule::GetError(code); }
    // The analysis settings records of the types 0 … 10; any other type answers with type 0's.
    COfflineCalcData GetAdvAnalysisTableSettings(int type) const { return m_data_module.GetAdvAnalysisTableSettings(type); }
    int SetAdvAnalysisTableSettings(int type, const COfflineCalcData& record)
    {
        const int result = m_data_module.SetAdvAnalysisTableSettings(type, record);
        OnSettingsChanged();
        return result;
    }
    // The offline analyses of the analysis modules.
    int FindECG_R_Location(wxDateTime& start_time, int channel, std::vector<CECGClassifierData>& cycles,
                           std::vector<std::deque<float>>& waves, long first, long last, std::vector<double>& params,
                           CProgress* progress)
    {
        return m_data_module.FindECG_R_Location(start_time, channel, cycles, waves, first, last, params, progress);
    }
    int FindSpike_Location(wxDateTime& start_time, int channel, std::vector<int>& spikes,
                           std::vector<CSpikeClassifierData>& records, std::vector<std::deque<float>>& waves,
                           long first, long last, std::vector<double>& params, CProgress* progress)
    {
        return m_data_module.FindSpike_Location(start_time, channel, spikes, records, waves, first, last, params,
                                                progress);
    }
    int CalculateMetabolicOutput(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                 std::vector<wxString>& texts, int mode, CProgress* progress, double litres = 1.0,
                                 GasReading* gas = nullptr)
    {
        return m_data_module.CalculateMetabolicOutput(settings, rows, texts, mode, progress, litres, gas);
    }
    int CalculateMetabolicOutput(int ch1, int ch2, int ch3, int ch4, int ch5, std::vector<std::vector<double>>& rows,
                                 std::vector<wxString>& texts, float fio2, float fico2, float weight, float duration,
                                 int mode, CProgress* progress, int analyser_flow)
    {
        return m_data_module.CalculateMetabolicOutput(ch1, ch2, ch3, ch4, ch5, rows, texts, fio2, fico2, weight,
                                                      duration, mode, progress, analyser_flow);
    }
    int CalculateAPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                      std::vector<wxString>& texts, CProgress* progress)
    {
        return m_data_module.CalculateAPParametersDocument(settings, rows, texts, progress);
    }
    int CalculateERGParametersDocument(COfflineCalcData& settings, std::vector<const std::deque<float>*>& series,
                                       CProgress* progress, std::vector<CERGClassifierData>& records)
    {
        return m_data_module.CalculateERGParametersDocument(settings, series, progress, records);
    }
    int CalculateBPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                      std::vector<wxString>& texts, CProgress* progress,
                                      int* no_pulse_windows = nullptr, int* plateau_beats = nullptr)
    {
        return m_data_module.CalculateBPParametersDocument(settings, rows, texts, progress, no_pulse_windows,
                                                           plateau_beats);
    }
    int FindDoseResponseSelections(std::vector<CDoseResponseData>& records, COfflineCalcData& settings,
                                   CProgress* progress)
    {
        return m_data_module.FindDoseResponseSelections(records, settings, progress);
    }
    int GetERGProperties(wxString& text) { return m_data_module.GetERGProperties(text); }
    wxString GetJournalFilename() const { return m_data_module.GetJournalFilename(); }
    void SetTimeMode(int mode) { m_data_module.SetTimeMode(mode); }
    int GetTimeMode() const { return m_data_module.GetTimeMode(); }
    CDisplaySettings GetDisplaySettings() const { return m_data_module.GetDisplaySettings(); }
    void SetDisplaySettings(CDisplaySettings settings) { m_data_module.SetDisplaySettings(settings); }
    void SetCurrentBackGroundColor(bool normal) { m_data_module.SetCurrentBackGroundColor(normal); }
    std::vector<FN_STRUCT>* GetAwinFnMap() { return m_data_module.GetAwinFnMap(); }
    // The sampling speed of the block at that list position, or for -1 of the block under the
    // display centre; 0 when there is no such block.
    float GetBlockSamplingSpeed(int block);
    // The sampling speed of the block with that block index (CBlock::GetBlkIndex, which a
    // beat or cycle record carries); it differs from the list position once a block was deleted.
    // 0 when no block has that index.
    float GetBlockSamplingSpeedByIndex(int block_index) const;
    // Display positions first and last as sample indices of the block under the display centre,
    // as the single-block analyses map a cursor range; left as they are when either is negative
    // or no block lies under the centre.
    void MapDisplayRangeToCentreBlock(long& first, long& last);

    // ---- Marks, channel edits, sweeps, window functions, scripts and block edits
    // Mark operations trace their text as data, then forward; deleting a mark always writes the
    // mark table back into the blocks afterwards.
    int AddOnlineMark(const wxString& text, int ch);
    int AddOfflineMark(const wxString& text, int ch);
    int DeleteMark(int number);
    int OnAddPresetMark(int index) { return m_data_module.OnAddPresetMark(index); }
    int SetMarkText(int number, wxString& text) { return m_data_module.SetMarkText(number, text); }
    int SetMarkPosition(int number, int ch, double y);
    std::vector<MarkValueTime>* GetMarkTimeVector(bool refresh);
    void UpdateMarksinBlocks();
    void InvertChannel(int ch_type, int mapped_index);
    void SetInputMode(int raw_ch, int mode);
    int SetCalibrationFunction(const CChannelUnitsSettings& units, int kind, int index, long cursor1, long cursor2,
                               bool all, bool next);
    // The unit the channel's samples were recorded or imported in (the data module's).
    wxString RecordedUnitName(int kind, int index) const { return m_data_module.RecordedUnitName(kind, index); }
    // Shifts the channel's calibration so that its mean between the cursors becomes the value the
    // user types in the offset dialog. 0 on Cancel or a value that is not a finite number (nothing
    // changes), else the data module's code.
    int SetBaseline(const CDisplayChannel* channel, int mapped_index, long cursor1, long cursor2);
    // Asks, then deletes computed channel `k` and rebuilds the views; 0 when answered No.
    int DeleteCompChannel(int k);
    // Computed channels `removed` were deleted in Preferences on its copy of the settings: the
    // document's other channel references follow (the events and the views too when `events`
    // and `views`, that is when no page of the dialog edited them).
    void RenumberAfterCompChannelRemovals(const std::vector<int>& removed, bool events, bool views)
    {
        m_data_module.RenumberAfterCompChannelRemovals(removed, events, views ? &m_main_window_view : nullptr);
    }
    int GetCurrentRunningSequence() const { return m_data_module.GetCurrentSequenceIndex(); }
    int GetNumStim() const { return m_data_module.GetNumStim(); }
    CTvxOnlineCalcData* GetOnlineData(int type) { return m_data_module.GetOnlineData(type); }
    int EditBlock() { return m_data_module.EditBlock(); }
    int CropData() { return m_data_module.CropData(); }
    int DownSampleBlock() { return m_data_module.DownSampleBlock(); }
    int OnExecuteScript(int k, int exported) { return m_data_module.OnExecuteScript(k, exported); }
    int GetScriptExportParameters(int k, wxString& file, int& points, int& mode) const
    {
        return m_data_module.GetScriptExportParameters(k, file, points, mode);
    }
    void AddReplaceAwinFn(int fn_id, int column) { m_data_module.AddReplaceAwinFn(fn_id, column); }
    int GetAwinValueVector(CDisplayChannel* channel, wxArrayString& values)
    {
        return m_data_module.GetAwinValueVector(channel, values);
    }
    std::vector<FN_STRUCT>* GetXYwinFnMap() { return m_data_module.GetXYwinFnMap(); }
    void AddReplaceXYwinFn(int fn_id, int column) { m_data_module.AddReplaceXYwinFn(fn_id, column); }
    wxArrayString* GetXYwinValueVector(CDisplayChannel* x, CDisplayChannel* y)
    {
        return m_data_module.GetXYwinValueVector(x, y);
    }
    std::vector<FN_STRUCT>* GetOnlineXYwinFnMap() { return m_data_module.GetOnlineXYwinFnMap(); }
    void AddReplaceOnlineXYwinFn(int fn_id, int column) { m_data_module.AddReplaceOnlineXYwinFn(fn_id, column); }
    wxArrayString* GetOnlineXYwinValueVector(CDisplayChannel* x, CDisplayChannel* y)
    {
        return m_data_module.GetOnlineXYwinValueVector(x, y);
    }
    std::vector<FN_STRUCT>* GetFFTwinFnMap() { return m_data_module.GetFFTwinFnMap(); }
    void AddReplaceFFTwinFn(int fn_id, int column) { m_data_module.AddReplaceFFTwinFn(fn_id, column); }
    wxArrayString* GetFFTwinValueVector(CDisplayChannel* channel, std::vector<double>& spectrum, long points, long first,
                                        long end)
    {
        return m_data_module.GetFFTwinValueVector(channel, spectrum, points, first, end);
    }

    // ---- Journal texts: tables of the channels of the current view for the window `kind` (0 main,
    // 1 analysis, 2 scope, 3 XY, 4 FFT), and the measurement and online results as the data module
    // writes them. "Horizontal" puts all channels on one line (also chosen in the display settings).
    wxString OnAddTitleToJournal(int kind, bool horizontal);
    wxString OnAddAllDataToJournal(int kind, bool horizontal);
    // Title and values of the channel `m_journal_channel`; empty when there is none.
    wxString OnAddChDataToJournal(int kind);
    wxString OnAddXYDataToJournal() { return m_data_module.GetXYDataString(); }
    wxString OnAddFFTDataToJournal() { return m_data_module.GetFFTDataString(); }
    wxString OnAddOnlinePVLoopDataToJournal() { return m_data_module.GetPVLoopDataString(); }
    wxString OnAddOnlineBPDataToJournal() { return m_data_module.GetBPDataString(); }
    wxString OnAddOnlineMBDataToJournal() { return m_data_module.GetMBDataString(); }
    wxString OnAddOnlineMCDataToJournal() { return m_data_module.GetMCDataString(); }
    wxString OnAddOnlineOSBDataToJournal() { return m_data_module.GetOSBDataString(); }
    // The journal text of one result row of online calculation `slot` (1 … 5), as a result bar's
    // event carries it; a row without values stands for the current results.
    wxString OnAddOnlineDataToJournal(int slot, const CTvxResultRow& row)
    {
        return m_data_module.GetOnlineDataString(slot, row);
    }

    // Values the document keeps itself (saved in the data file).
    unsigned long GetToolBarSettings() const { return m_toolbar_settings; }
    void SetToolBarSettings(unsigned long bits) { m_toolbar_settings = static_cast<unsigned>(bits); }
    unsigned long GetSpiroCalExportSettings() const { return m_spiro_cal_export; }
    void SetSpiroCalExportSettings(unsigned long bits) { m_spiro_cal_export = static_cast<unsigned>(bits); }
    unsigned long GetECGCalExportSettings() const { return m_ecg_cal_export; }
    void SetECGCalExportSettings(unsigned long bits) { m_ecg_cal_export = static_cast<unsigned>(bits); }
    unsigned long GetBPCalExportSettings() const { return m_bp_cal_export; }
    void SetBPCalExportSettings(unsigned long bits) { m_bp_cal_export = static_cast<unsigned>(bits); }
    unsigned long GetPeakCalExportSettings() const { return m_peak_cal_export; }
    void SetPeakCalExportSettings(unsigned long bits) { m_peak_cal_export = static_cast<unsigned>(bits); }
    long GetVoltmeterPanelSize() const { return m_voltmeter_panel_size; }
    void SetVoltmeterPanelSize(long size) { m_voltmeter_panel_size = static_cast<int>(size); }
    wxString GetFileName() const { return m_file_name; }
    void SetFileName(wxString& name) { m_file_name = name; }
    CTextImportParameters* GetImportStruct() { return &m_import_parameters; }
    void SetImportStruct(CTextImportParameters& parameters) { m_import_parameters = parameters; }

    // The data module, for the code of this program that works on it directly.
    CDataModule& GetDataModule() { return m_data_module; }

    // ---- Fields, in the order of the model
    // The lock on the user folder comes first, so that it goes last: the data module still writes
    // the preferences as it goes.
    std::unique_ptr<CInstanceLock> m_instance_lock;
    std::vector<CMainWinChView> m_main_window_view;
    int m_current_view = 0;
    int m_acquisition_mode = 0;
    CDataModule m_data_module;
    wxString m_user_folder;
    wxString m_file_name;
    CTextImportParameters m_import_parameters;
    double m_display_start = 0.0;
    double m_display_length = 10.0;
    double m_undo_display_start = 0.0;
    double m_undo_display_length = 10.0;
    double m_preferred_display_length = 10.0;
    float m_display_rate = 200.0f;
    // Scope display: sweep length, offset of the display start into the sweep, sweep start,
    // maximum time span over the sweeps.
    double m_scope_display[4] = {-1.0, 0.0, 0.0, 0.0};
    int m_journal_channel = -1;
    int m_scroll_position = 0;
    bool m_crashed = false;
    int m_current_sweep_index = -1;
    int m_current_sequence_index = -1;
    unsigned int m_toolbar_settings = 0;
    int m_voltmeter_panel_size = 300;
    // Above 0 when the program runs as an additional instance (user data sub-folder "instance%d"):
    // such an instance never records.
    int m_instance_number = 0;
    unsigned int m_spiro_cal_export = 0xFFFFFFFFu;
    unsigned int m_ecg_cal_export = 0xFFFFFFFFu;
    unsigned int m_bp_cal_export = 0xFFFFFFFFu;
    unsigned int m_peak_cal_export = 0xFFFFFFFFu;
    bool m_crash_marker_read = false;
    wxString m_crash_data_file;
    wxString m_crash_archive_problem;

private:
    // What the user folder keeps of earlier sessions: its entries matching `pattern` (wxDir's
    // `flags`), oldest first by the date in their names, without `kept_this_start` and links.
    std::vector<wxString> KeptInUserFolder(const wxString& pattern, int flags, const wxString& kept_this_start) const;
    friend class CDocumentArchiveSide;

    CUiServices& Ui() const { return m_data_module.GetUiServices(); }
    CDocumentDialogs& Dialogs() const { return *m_dialogs; }
    bool IsScopeMode() const { return m_acquisition_mode != 0 && m_acquisition_mode != 4; }
    void SaveUndo();
    // Binds every view's entries to the display channels there are now.
    void BindViews();
    void PlaceCursorsInThirds(bool online);
    void WriteBanner();
    // The working folders at start-up: the last session's is kept (its recovery did not stand for
    // it: `m_crash_archive_problem`) or goes, so do those of earlier sessions, and data kept
    // earlier stays. Returns the name of the working folder this session is to use.
    wxString PrepareWorkingFolders();
    // Puts the data module's working folder on the lock's record when it is not there yet (it
    // moves where the one it had could not be emptied), so the next start finds it.
    void RecordWorkingFolder();
    // Moves the working folder `name` aside in the user folder as "unrecovered_" and the date,
    // which copies nothing; when `tell`, says why (`m_crash_archive_problem`) and where the data
    // lies. True when it was moved; one that could not be moved and was not told of is offered
    // under its own name (`m_unmovable_folders`).
    bool KeepUnrecoveredFolder(const wxString& name, bool tell);
    // Renames the working folder `name` to "unrecovered_" and the date; the new path, or empty.
    wxString MoveAsideUnrecovered(const wxString& name) const;
    // The previous session's working folder while this start's crash archive of it is neither
    // opened nor kept: the path it was moved to.
    wxString m_held_for_archive;
    // The "No" to the recovery question: says what the last session's working copy `folder` holds
    // and asks to confirm its deletion. True when the user confirmed it, or when it holds nothing.
    bool ConfirmDiscardingRecording(const wxString& folder);
    // Before a new crash archive is written: the user folder's crash archive there is renamed
    // "crash_data_<date>.tvxdata" (it may be the only copy of a recovered session that was never
    // saved), and the user is told where. False when it is there and cannot be moved (it is then
    // not to be replaced, which is said too).
    bool KeepEarlierCrashArchive();
    // Archives the folder `relative` of the user folder into `archive`, after the entries of the
    // current settings file (the settings of the session that made the folder), and reads the
    // archive back. Empty when it stands for the folder; otherwise why not (the archive is gone).
    wxString ArchiveWorkingCopy(const wxString& relative, const wxString& archive, CProgress* progress,
                                const wxString& status);
    // Adds the entries of the current settings file but its journal, and the user folder's journal
    // file, to an archive of a working copy, listing them in `archiving`. False when writing failed.
    bool ZipSessionSettings(wxZipOutputStream& zip, FolderArchiving& archiving);
    // The working folder of the session before this one: the name its lock record gives, or
    // "cur_file".
    wxString PreviousSessionFolder() const;
    // Counts `bytes` more of the crash archive's work: moves the gauge, lets the progress dialog
    // run, and answers false once the user asked to stop.
    static bool AdvanceArchiving(CProgress* progress, FolderArchiving& archiving, long long bytes);
    std::vector<CDisplayChannel*> ExportChannelList();
    // FindHardware; without `ask_device_type` the device-type answer of the session is taken
    // when there is one.
    int SearchHardware(bool send_event, bool show_message, bool ask_device_type);
    // The device-type question: the model codes to simulate.
    std::vector<int> AskDeviceType();

    CDocumentDialogs* m_dialogs = &GetNullDocumentDialogs();
    bool m_initialized = false;
    // At the first start of the process: removes the temporary files that saves killed in the last
    // session left (whatever folder they saved to), as its lock's record names them.
    void RemoveTemporariesOfKilledSaves();
    // Another program holds the user folder's lock, and its process id.
    bool m_other_instance = false;
    long m_running_instance_pid = 0;
    wxString m_lock_problem;
    // The working folder of the session before this one (a name in the user folder), and the
    // folder this start kept after a crash (not offered again at this start).
    wxString m_previous_session_folder;
    wxString m_recorded_working_folder;
    // The data file as this document last opened or saved it: its path, and what tells another
    // program's change of it (where it lies on the disk, its size and its time of change).
    struct FileIdentity
    {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long changed_s = 0;
        long long changed_ns = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    wxString m_known_file;
    FileIdentity m_known_identity;
    // Notes `path` as the data file this document opened or saved (forgets it when memory runs
    // out); whether `path` is that file and another program changed it since.
    void NoteKnownFile(const wxString& path) noexcept;
    bool ChangedElsewhere(const wxString& path) const;
    wxString m_kept_this_start;
    // Folders of earlier sessions that hold recorded data and could not be moved aside at this
    // start (not told yet): they keep their names, are offered as the kept folders are, and no
    // session works in them.
    std::vector<wxString> m_unmovable_folders;
    wxString m_unopened_kept_this_start;
    std::function<void()> m_come_forward;
    // The model codes the user chose to simulate in this session; empty when not asked yet or
    // when a search has found a unit since.
    std::vector<int> m_device_type_answer;
    bool m_abnormal_end = false;
    // Loads and saves under way: the current settings file is not written meanwhile.
    int m_settings_save_held = 0;
    // A change came while the file could not be written: the next occasion writes it.
    bool m_settings_save_pending = false;
    // The user was told that a change of the settings could not be written.
    bool m_settings_failure_told = false;
    // The settings of this run have been loaded (a new file from the current settings file, or
    // a file opened): until then the file on the disk is the last run's, which no change
    // overwrites.
    bool m_settings_loaded = false;
    // The display-channel generation the views were last bound at.
    unsigned m_views_generation = 0;
};
