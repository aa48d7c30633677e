// The data model behind the document: blocks, document-level lists, settings records, output
// states and sequences, events and the online calculation records.
//
// This holds what the data file reads and writes, with the file operations (CDataModuleFiles.cpp)
// and the bookkeeping they need (Reset, UpdateBlockList, the settings-changed handling). The
// settings-changed handling rebuilds the display channels; recording control, the display fill
// and the editing operations come with the rest of the data module.
#pragma once

#include <bitset>
#include <deque>
#include <list>
#include <map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/zipstrm.h>

#include "compute/CTvxOnlineCalcData.h"
#include "model/CAcquisitionSettings.h"
#include "model/CBlock.h"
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

class CProgress;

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

class CDataModule
{
public:
    static constexpr int NUM_ANALYSIS_TYPES = 11;
    // Analysis records of types 0 … 9 are stored in data files.
    static constexpr int NUM_STORED_ANALYSIS_TYPES = 10;
    static constexpr size_t MAX_FILE_HISTORY = 10;

    CDataModule();
    // Writes the preferences file when a user data folder was set.
    virtual ~CDataModule();
    CDataModule(const CDataModule&) = delete;
    CDataModule& operator=(const CDataModule&) = delete;

    // Records the user data folder (created when missing) and empties the working folder inside
    // it. 0, or 43 when a folder cannot be created.
    int Initialize(const wxString& user_folder);
    void Reset();
    // The translated message of a result code.
    static wxString GetError(int code);

    // Unless the path lies in the user data folder, its folder becomes the last setting path.
    void SetCurrentFilename(const wxString& path);
    // Sorts the blocks; rebuilds the total time, block names and mark time table. 0.
    int UpdateBlockList();
    // Sets change flag 0 and rebuilds the display channels from the acquisition settings: every
    // used analog input, stimulator output and digital input in that order and by index, then
    // every computed channel; with channels, points the display model at the marks list, the
    // display settings and the analysis-window functions.
    void OnAcquisitionSettingsChanged(bool send_event);
    // Both cursors of the display channels (shared by all of them); nothing without channels.
    void SetCursorPositions(long first, long second, bool online);
    // The preferences file in the user data folder: the display settings section, then the user
    // paths section. Reading a missing or unreadable file keeps what the record holds; writing
    // goes through the safe save and returns whether the file is in place.
    void ReadPreferencesFile();
    bool WritePreferencesFile() const;
    // Asks the devices for the device-dependent settings; 7 while no device is present.
    int GetDeviceAcquisitionSettings() { return 7; }

    // File pieces of the data file.
    int SaveFilePieces(wxZipOutputStream& zip, unsigned int& crc_sum, int piece, bool skip_cursor_lookup);
    int LoadFilePiece(wxZipInputStream& zip, int piece, wxString& name);
    // Piece 0 from a stream that ends where the views entry's "END_FILE" line ends.
    void LoadViewsPiece(wxInputStream& in);
    void OnDoneReadingFile();
    int SaveSelectionBlockData(wxZipOutputStream& zip, unsigned int& crc_sum, double start, double length);
    // Deletes a folder with everything in it (symbolic links are removed as links, never
    // followed). 0, or 45.
    static int DeleteDirectory(const wxString& path);

    // Preset marks and sweep groups section; clears change flag 4.
    int WriteGenPrefFile(wxOutputStream& out);
    int ReadGenPrefFile(wxInputStream& in);

    // User paths section of the preferences file.
    void SavePaths(wxOutputStream& out) const;
    void LoadPaths(wxInputStream& in);
    void AddtoFileHistory(const wxString& path);
    wxString GetFileFromHistory(int index) const;

    // Output states, sequences, preset marks and events (the output-sequence text). 0, or 28 /
    // 29 when the stream is not usable.
    int WriteSequenceFile(wxOutputStream& out) const;
    int ReadSequenceFile(wxInputStream& in);
    void ReadStates(wxInputStream& in, bool skip_to_begin);

    // The working folder holding the block folders; the user data folder holding the journal
    // and output-sequence copies.
    const wxString& GetUserFolder() const { return m_user_folder; }
    const wxString& GetTempFolder() const { return m_temp_folder; }
    wxString GetJournalPath() const;
    wxString GetOutSeqPath() const;

    bool IsFileChanged() const { return m_total_time > 0 && m_changed_parts.any(); }

    // Change flags: bit 0 data and display, bit 2 output states and sequences, bit 4 general
    // preferences.
    std::bitset<32> m_changed_parts;
    CProgress* m_progress = nullptr;
    wxString m_user_folder;
    wxString m_temp_folder;

    // Display: start time and its saved copy, display time and display length (seconds).
    double m_display_start = 0.0;
    double m_undo_display_start = 0.0;
    double m_display_span = 10.0;
    double m_display_length = 10.0;
    long m_saved_cursor1 = -1;
    long m_saved_cursor2 = -1;
    int m_time_mode = 0;

    CAcquisitionSettings m_acquisition_settings;
    CDisplaySettings m_display_settings;
    // The display channels, rebuilt whenever the acquisition settings change, and the marks of
    // the displayed span with their display indexes.
    std::vector<CDisplayChannel> m_display_channels;
    std::list<CMark> m_display_marks;
    // New blocks read from a file start as copies of this block.
    CBlock m_template_block;
    std::list<CBlock> m_block_list;
    double m_total_time = 0.0;
    wxArrayString m_block_names;
    std::vector<MarkValueTime> m_mark_times;

    wxArrayString m_preset_marks;
    std::vector<CSweepGroup> m_sweep_groups;
    std::vector<FN_STRUCT> m_awin_fn_map;
    std::vector<FN_STRUCT> m_xywin_fn_map;
    std::vector<FN_STRUCT> m_fftwin_fn_map;
    std::vector<FN_STRUCT> m_online_xywin_fn_map;
    std::vector<double> m_display_times;

    // The five online calculation records in type order, and the list the acquisition settings
    // point at.
    CTvxOnlineCalcData m_pvloop_data;
    CTvxOnlineCalcData m_bp_data;
    CTvxOnlineCalcData m_mb_data;
    CTvxOnlineCalcData m_mc_data;
    CTvxOnlineCalcData m_osb_data;
    std::vector<CTvxOnlineCalcData*> m_online_calc_list;

    COfflineCalcData m_adv_analysis_settings[NUM_ANALYSIS_TYPES];
    CSettingInfo m_setting_info;
    CTextImportParameters m_import_parameters;

    std::map<int, COutputState> m_states;
    std::vector<COutputSequence> m_sequences;
    std::vector<CEvent> m_events;

    // Survive Reset: the user's own lists.
    wxArrayString m_path_array;
    wxString m_current_setting_list = wxT("Settings/default.tvxgrp");
    wxString m_last_setting_path;
    std::deque<wxString> m_file_history;
    std::vector<CScriptingInfo> m_scripting_array;

private:
    CTvxOnlineCalcData* OnlineRecord(int k);
    int ReadBlockEntry(wxZipInputStream& zip, const wxString& name);
};
