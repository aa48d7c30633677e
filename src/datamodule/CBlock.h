// A block: one continuous recording with the settings in force, the samples of every recorded
// channel, the computed channels derived from them and the marks set on it.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "compute/CComputedDataChannel.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDataChannel.h"
#include "model/CMark.h"

class CAutoMarkData;
class CDoseResponseData;
class CECGClassifierData;
class CERGClassifierData;
class COfflineCalcData;
class CSpikeClassifierData;
class CDisplayChannel;
class CDisplaySettings;
class CProgress;
struct GasReading;
class CTextImportParameters;
class CWorkingFileWriter;
class wxInputStream;
class wxOutputStream;
class wxZipOutputStream;

class CBlock
{
public:
    CBlock();
    explicit CBlock(int index);
    // A shell copy: index, data folder, settings, device counts and edge points; no channels,
    // marks or slots. The channel list is rebuilt over the target's own channels.
    CBlock(const CBlock& other);
    CBlock& operator=(const CBlock& other);
    virtual ~CBlock();

    int GetBlkIndex() const { return m_blk_index; }
    void SetBlkIndex(int index) { m_blk_index = index; }
    bool operator<(const CBlock& other) const { return m_blk_index < other.m_blk_index; }
    float GetSpeed() const { return static_cast<float>(m_acq_settings.m_speed); }
    // Point count / speed, in seconds.
    double GetTimeSpan() const;
    wxDateTime GetBlockStartTime() const { return m_acq_settings.m_start_datetime; }
    void SetBlockName(const wxString& name) { m_acq_settings.m_block_name = name; }
    // The name; else the sweep word as "group:index"; else the index + 1.
    wxString GetBlockName() const;
    void GetGeneralProperties(wxString& text) const;
    // The slot of a channel id after UpdateChannelData; null for none.
    const std::deque<float>* GetConstDataVector(int id, float& speed) const;
    std::vector<CDataChannel*> GetRecordedChannelVectors() const { return m_channels; }

    int GetNumPoints() const { return m_acq_settings.m_num_ch_points; }
    void SetNumPoints(int points) { m_acq_settings.m_num_ch_points = points; }
    CAcquisitionSettings& GetAcqSettings() { return m_acq_settings; }
    const CAcquisitionSettings& GetAcqSettings() const { return m_acq_settings; }
    void SetAcqSettings(const CAcquisitionSettings& settings) { m_acq_settings = settings; }
    const wxString& GetDataFolder() const { return m_data_folder; }
    void SetDataFolder(const wxString& folder) { m_data_folder = folder; }
    // Takes `folder` as the data folder and leaves the old one in it (no allocation).
    void SwapDataFolder(wxString& folder) noexcept { m_data_folder.swap(folder); }
    const std::vector<int>& GetDeviceChCounts() const { return m_device_ch_counts; }
    const std::vector<CComputedDataChannel>& GetCompChannels() const { return m_comp_channels; }
    int GetLastCompError() const { return m_last_comp_error; }
    std::list<CMark>& GetMarks() { return m_marks; }
    const std::list<CMark>& GetMarks() const { return m_marks; }

    // Copies settings, channels (without samples), marks and folder, then rebuilds the list.
    void CopyBlockData(const CBlock& from);
    // As CopyBlockData, but channels and marks are exchanged with `from`.
    void MoveBlockData(CBlock& from);

    // Lays out the data and computed channels from the settings, device by device. Returns 0.
    int SetupDataChannels();
    // Rebuilds the channel list over the existing channels in the same device-by-device order,
    // empties the computed channels and lowers the point count to the shortest channel.
    void ResetPointers();
    // The point count becomes the shortest channel's sample count (when there are channels).
    void CalculateNumPointsInBlock();
    // Refills the slots and recomputes the computed channels from `settings`. Returns a new
    // computed-channel code, or 0 (a code already reported last time is not reported again).
    int UpdateChannelData(CAcquisitionSettings& settings);

    // Marks. Codes: 36 wrong block index, 41 no such mark, 52 a mark already at that point.
    int AddMark(wxString text, long point, int ch);
    int AddMark(wxString text, double time, int ch);
    int DeleteMark(int blk, int mark_index);
    int SetMarkText(int blk, int mark_index, const wxString& text);
    int EditMark(int blk, int mark_index, int ch, double y);
    void ResetMarkLocation(int blk, const CMark& mark);
    // The point index of the first mark after `start` whose text equals (or contains) `text`;
    // -1 when there is none.
    long FindMark(long start, const wxString& text, wxString& found_text, int& ch, bool exact) const;
    void GetMarkValuesAndTimes(std::vector<MarkValueTime>& records, double& t0) const;
    void SetMarkValuesAndTimes(std::vector<MarkValueTime>& records, double& t0);

    // Display fill: appends this block's share of the window to every display channel, interpolated
    // up to `display_speed`, adds the marks on screen and grows `separator` by the values added.
    // `start` (seconds into the block) becomes 0 and `remaining` shrinks by the time taken. 0.
    // Of more than MOST_MARKS_SHOWN_IN_FULL marks on screen, `marks` gets what the chart draws:
    // at each display point the first mark of each channel, strip height, visibility and text,
    // and the first strip marks of the list that the marks strip labels, whatever their place.
    static constexpr size_t MOST_MARKS_SHOWN_IN_FULL = 1 << 16;
    int GetDataToDisplay(double& start, double& remaining, float display_speed,
                         std::vector<CDisplayChannel>& channels, std::list<CMark>& marks, long& separator);
    // The same for a whole overlaid window; no marks, `start` and `display_time` unchanged. 0.
    int GetUnselectedDataToDisplay(double& start, double& display_time, float display_speed,
                                   std::vector<CDisplayChannel>& channels, long& separator);
    // Find: walks channel `id` from `time` (seconds into the block) to the feature of `type`
    // (5/6 next/previous maximum, 7/8 next/previous minimum, 9/10 next positive/negative threshold
    // crossing, 11/12 previous positive/negative crossing) between the thresholds `high` and
    // `low`. 1 found (`time` moved to the feature), 0 not found (`time` unchanged).
    int FindAndPlaceCursors(double& time, int id, int type, float high, float low) const;
    // A sample position (seconds x speed) as a whole index. Times come from counts divided by
    // speeds, so a product that misses a whole number by rounding (1.001 s x 1000 samples per
    // second = 1000.9999999999999) counts as that number.
    static long FloorSampleIndex(double x);

    // ---- Automatic marking (code in src/datamodule). Each kind works over the sample range
    // [start, stop), places its marks and appends its report rows to `text`.
    int AddAutomarks(CAutoMarkData& request, wxString& text, const CDisplaySettings& settings);
    int AddECGAutomarks(CAutoMarkData& request, wxString& text, long start, long stop,
                        const CDisplaySettings& settings);
    int AddBPAutomarks(CAutoMarkData& request, wxString& text, long start, long stop,
                       const CDisplaySettings& settings);
    int AddPVLoopAutomarks(CAutoMarkData& request, wxString& text, long start, long stop,
                           const CDisplaySettings& settings);
    int AddMaxRespAutomarks(CAutoMarkData& request, wxString& text, long start, long stop,
                            const CDisplaySettings& settings);

    // ---- Offline analyses over this block (code in src/datamodule). A channel id outside 0 to
    // 255 or without samples gives no results. Results are appended.
    int FindECG_R_Location(int channel, std::vector<CECGClassifierData>& cycles, std::vector<std::deque<float>>& waves,
                           long first, long last, std::vector<double>& params, wxDateTime& file_start,
                           CProgress* progress);
    int FindSpike_Location(int channel, std::vector<int>& spikes, std::vector<CSpikeClassifierData>& records,
                           std::vector<std::deque<float>>& waves, long first, long last, std::vector<double>& params,
                           CProgress* progress);
    // `gas` (null: not asked): how the gas channels were read.
    int CalculateMetabolicOutput(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                 std::vector<wxString>& texts, int mode, CProgress* progress, double litres = 1.0,
                                 GasReading* gas = nullptr);
    int CalculateMetabolicOutput(int ch1, int ch2, int ch3, int ch4, int ch5, std::vector<std::vector<double>>& rows,
                                 std::vector<wxString>& texts, float fio2, float fico2, float weight, float duration,
                                 int mode, CProgress* progress, int analyser_flow);
    // 40 when the channel is missing.
    int CalculateAPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                      std::vector<wxString>& texts, CProgress* progress, wxDateTime& file_start);
    // Measures the block's start from `reference` and then moves `reference` to it.
    int CalculateERGParametersDocument(COfflineCalcData& settings, std::vector<const std::deque<float>*>& series,
                                       CProgress* progress, wxDateTime& reference,
                                       std::vector<CERGClassifierData>& records);
    int FindDoseResponseSelections(std::vector<CDoseResponseData>& records, COfflineCalcData& settings,
                                   CProgress* progress);
    // `no_pulse_windows`, when given, counts up the windows searched that show no pulse above the
    // pressure's noise; `plateau_beats` the cycles left out of their windows' rows for holding a
    // plateau of the pressure (a flush, a saturated transducer, a zeroing).
    int CalculateBPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                      std::vector<wxString>& row_texts, CProgress* progress, wxDateTime& file_start,
                                      int* no_pulse_windows = nullptr, int* plateau_beats = nullptr);

    // The block folder in the data file and on disk. Codes: 15 writing, 16 reading, 44 folder.
    int WriteDataToZippedFile(wxZipOutputStream& zip, const wxString& folder, CProgress* progress,
                              unsigned& crc_sum);
    int WriteSelectionToZippedFile(wxZipOutputStream& zip, const wxString& folder, double& start,
                                   double& duration, unsigned& crc_sum);
    // Told of each line of a marks entry (the header aside): its bytes and whether it held a mark.
    // False stops the reading: the entry is then not read.
    using MarkLineCheck = std::function<bool(std::size_t bytes, bool mark)>;
    // Without `parse_samples`, a sample entry is only written into the data folder; its rows are
    // read by ReadStoredSamples once the block's settings are known. `rejected_marks`, when
    // given, counts the lines of a marks entry that hold no mark (the header and blank lines
    // aside). With `units_lists`, the settings share the units lists of the blocks read before
    // them that hold the same (see CAcquisitionSettings::ReadFile). With `files`, the data
    // folder and its files are made by that writer (whose Wait the caller calls before it reads
    // them); a short entry is then never written here.
    // The block's data folder becomes `data_folder`, made now or (with `files`) by that writer
    // (`name`: the entry it is made for). 44 when it cannot be made.
    int UseDataFolder(const wxString& data_folder, CWorkingFileWriter* files, const wxString& name = wxString());
    int ReadDataFromZippedFile(wxInputStream& entry, const wxString& name, const wxString& data_folder,
                               CProgress* progress, bool parse_samples = true, long* rejected_marks = nullptr,
                               const MarkLineCheck& mark_line = {}, CUnitsListCache* units_lists = nullptr,
                               CWorkingFileWriter* files = nullptr);
    // Reads the rows of the data folder's sample file as a sample entry's are read: the channels
    // are laid out by the block's settings when its header is complete. 16 when the file cannot
    // be read completely or the user stopped; the block then holds no rows.
    int ReadStoredSamples(CProgress* progress);
    // A block whose samples are missing: its data folder gets a sample file without rows, and
    // its channels are laid out by its settings with no points.
    int KeepWithoutSamples(CProgress* progress);
    // Whether the last sample text read held rows past the block's point count, which were left
    // out.
    bool RowsLeftOut() const { return m_rows_left_out; }
    // What the last sample text read (or text file imported) held that its channels could not take
    // as it was: rows of more or fewer values than the block has channels (completed with zeros,
    // or their extra values left out), and values that are not one number a sample can hold, as
    // written (read as the number they begin with, or 0). Rows count from 1.
    struct SampleTextNotes
    {
        long bad_rows = 0;
        long first_bad_row = 0;
        long first_bad_values = 0;
        long not_numbers = 0;
        long first_not_number_row = 0;
        // The first of them as written (its first characters), and the value it was read as.
        std::string first_not_number;
        double first_not_number_read = 0.0;
    };
    const SampleTextNotes& GetSampleTextNotes() const { return m_sample_notes; }
    // A block whose settings declare a sampling speed that is not possible: it is kept, shown at
    // `shown` samples per second, and its settings are saved with the speed they declared for as
    // long as the shown speed stays.
    void KeepImpossibleSpeed(double shown);
    bool HasImpossibleSpeed() const { return m_stored_speed.has_value(); }
    // The sampling speed of the settings entry last read, as its header writes it, when it is no
    // finite number ("nan", "inf"; empty otherwise).
    const std::string& GetImpossibleSpeedText() const { return m_impossible_speed_text; }
    // What a settings entry cut short (without its "END_ACQUISITION_SETTINGS" line, as a
    // recording killed while writing it leaves it) did not give, and what the block took instead:
    // the channels used and the sampling speed from its sample entry's header (written whole
    // before the settings at a recording's start), and plain records (a channel's numbered
    // title, no calibration) for the channels it lays out without describing them.
    struct SettingsDamage
    {
        bool cut = false;
        bool completed = false;
        bool no_layout = false;
        bool no_speed = false;
        bool layout_from_samples = false;
        bool speed_from_samples = false;
        // The titles of the channels given plain records, and the unit their raw values are in
        // as the list's other records give it (empty when none does).
        std::vector<wxString> undescribed;
        wxString undescribed_unit;
        // Nothing in the block gave its sampling speed: the speed its settings hold is none of its own.
        bool SpeedUnknown() const { return no_speed && !speed_from_samples; }
    };
    const SettingsDamage& GetSettingsDamage() const { return m_settings_damage; }
    // Reads a block's settings text into `settings` as a block reads its settings entry: a text
    // cut short is read to its last whole line, and what it lacks is returned. `bytes` keeps the
    // part read.
    static SettingsDamage ReadSettingsText(std::string& bytes, CAcquisitionSettings& settings,
                                           CUnitsListCache* units_lists = nullptr);
    // Completes settings cut short (as `damage` says) from the header of the block's sample
    // text (empty when there is none), as the block's channels are laid out by them: the
    // channels used and the speed the header gives, plain records for channels not described.
    static void CompleteCutSettings(CAcquisitionSettings& settings, SettingsDamage& damage,
                                    const std::string& header);
    // Writes the block's settings over its data folder's settings file (with the speed they
    // declared when it is not possible).
    int WriteFolderSettingsFile();

    // Reads the block's samples from its folder's sample file (and its marks when it has none in
    // memory). 23 when memory ran out: the block then holds no samples.
    int ReadDataFromFolder(CProgress* progress, const wxString& folder, long start);
    int ReadOnlineDataFromFile(const wxString& path, CProgress* progress, long start);

    // What a block held before one of the edits below changed it: the fields of its settings an
    // edit changes, its folder, its marks and its samples. An edit keeps it until the block holds
    // its new files' data; a caller that may still have to undo a crop (one of several blocks)
    // takes it and gives it back with UndoEdit, which allocates nothing.
    struct EditUndo
    {
        double speed = 0.0;
        int points = 0;
        wxDateTime start;
        wxString folder;
        std::list<CMark> marks;
        std::vector<std::deque<float>> samples;
        bool taken = false;
    };
    void UndoEdit(EditUndo& undo);

    // Destructive edits of the block folder. Every new file is written first (a crop into the
    // folder named after the block's folder plus `suffix`, a down-sampling under temporary names
    // in the block's own folder); only when all of them are written are they put in place and the
    // block changed and read back. On failure nothing written is left behind and the block, its
    // folder and its files stay as they were. Codes: 15 a file could not be written, 44 the new
    // folder could not be created, 23 memory ran out (while the files were written or the block
    // read them back).
    // Crop modes: 2 keeps the rows from start, 3 the rows before start + length, 4 the rows in
    // [start, start + length); times in seconds from the block start. Other modes do nothing.
    // With `undo`, what the block held before stays there after a crop that succeeded.
    int CropData(CProgress* progress, int mode, double start, double length, const wxString& suffix,
                 EditUndo* undo = nullptr);
    // Averages groups of trunc(speed / new_speed) rows; the block's speed becomes its old speed
    // divided by that factor. `new_speed_out` (may be null) receives the speed taken; a new speed
    // that is not below the block's speed changes nothing.
    int DownSample(float new_speed, CProgress* progress, double* new_speed_out = nullptr);
    // Calibration of the channels of one kind (0 analog, 1 stimulator, 2 digital input,
    // 3 computed). InvertChannel negates slope, offset and display range of the channel with id
    // `id` and hands them to its channel; an id outside the kind's units does nothing.
    void InvertChannel(int kind, int id, bool rescale);
    // Takes `units` for entry `index` of the kind and hands it to that channel. 22 when the index
    // is outside the kind's units (nothing changes); other kinds change nothing.
    int SetCalibrationFunction(const CChannelUnitsSettings& units, int kind, int index, bool rescale);

    // Exports of the part of the block that falls into [start, start + duration) (seconds from
    // the block's start), in groups of N samples reduced by `mode` (0 first value, 1 mean,
    // 2 maximum, 3 minimum). After writing, start becomes 0 and duration shrinks by the time
    // written; a range without samples writes nothing and leaves both unchanged. The channels'
    // samples come from the slots of the last UpdateChannelData; a channel without samples in
    // this block is written as zeros. Codes: 15 a file that cannot be opened or a failed write,
    // 19 a matrix too large for a MAT-file.
    int WriteTextFile(wxOutputStream& out, const wxString& separator, const std::vector<CDisplayChannel*>& channels,
                      double& start, double& duration, int mode, int N, bool titles, bool time_column);
    int WriteMatLabFile(FILE* file, const std::vector<CDisplayChannel*>& channels, double& start, double& duration,
                        int block_number, int& mark_number, int mode, int N, bool titles, bool time_column);
    int WriteDADISPFile(const wxString& path, const std::vector<CDisplayChannel*>& channels, double& start,
                        double& duration, int mode, int N, bool titles, bool time_column);

    // Reads a text file of numbers into this block and writes the block's folder: settings,
    // empty marks file and the raw samples. Codes: 16 the text file cannot be opened, 34 a file
    // or block speed below 1, 44 the folder cannot be created, 28 "marks.txt" or "data.txt"
    // cannot be opened, 15 a failed write.
    int ImportFile(const CAcquisitionSettings& settings, CTextImportParameters parameters, const wxString& folder,
                   CProgress* progress);

    // The program's working folder, where a block whose data folder disappeared finds its
    // "blk<index>" folder. Empty: the working folder under the user's application data folder.
    static void SetWorkingFolder(const wxString& folder);
    static wxString GetWorkingFolder();

protected:
    // The reading of sample rows: the first empties every channel as ReadOnlineDataFromFile
    // does and returns the point count that limits the rows; the second lowers the point count
    // to the shortest channel once they are read.
    int ClearChannelsForRows(CProgress* progress, long start);
    void SetPointsFromChannels(CProgress* progress);
    // For a sample text whose header section is complete: takes its point count when the
    // settings give none, lays the channels out and empties them; returns the rows to read.
    long PrepareSampleRows(const std::string& header, CProgress* progress);
    // Ends the read of a sample text: `rows` rows when it was read completely, otherwise no rows
    // at all (16). `beyond`: the text held rows past the point count; the data folder's sample
    // file then keeps only the rows kept, so that it holds what the block shows.
    int KeepSampleRows(bool complete, long rows, CProgress* progress, bool beyond = false);
    // Cuts the data folder's sample file after the rows shown, its header and rows as written.
    int WriteShownSamples() const;
    // Without marks in memory: the marks of the data folder's marks file, sorted.
    void ReadFolderMarks();
    // The marks of the display fill's samples [i0, i0 + count) shown at ratio q from display
    // point p0 on, as GetDataToDisplay describes.
    void AddMarksInView(long i0, long count, float q, long p0, std::list<CMark>& marks) const;
    // Builds m_channels by walking the device layout of the settings; with `create` the
    // channels are created, otherwise the existing channels are put in that order.
    void LayOutChannels(bool create);
    // Empties the slot and edge point tables and gives their memory back: a block holds them
    // only from its last UpdateChannelData on, sized to what it holds.
    void ReleaseSlots();
    // Finds the working folder for a block whose data folder is gone; empty on failure.
    wxString FindWorkingFolder() const;
    // The start of an edit's change in memory: what the block holds goes into `undo` (which
    // must hold a sample series for each channel already; nothing is allocated), leaving the
    // block without marks or samples on `folder` (swapped with its own).
    void TakeForEdit(EditUndo& undo, wxString& folder);

    // The block being recorded derives from the block and fills these directly.
    CAcquisitionSettings m_acq_settings;
    std::vector<CDataChannel> m_din_channels;
    std::vector<CDataChannel> m_dac_channels;
    std::vector<CDataChannel> m_raw_channels;
    std::vector<CComputedDataChannel> m_comp_channels;
    std::vector<CDataChannel*> m_channels;
    ChannelMask m_changed_mask;
    std::list<CMark> m_marks;
    int m_blk_index;
    ChannelSlots m_data_vectors;
    wxString m_data_folder;
    std::vector<int> m_device_ch_counts;
    std::vector<int> m_edge_points;
    int m_last_comp_error;
    bool m_rows_left_out = false;
    SampleTextNotes m_sample_notes;
    // The speed the block's settings declared, when it was not possible, and the one shown.
    std::optional<double> m_stored_speed;
    std::string m_impossible_speed_text;
    double m_shown_speed = 0.0;
    SettingsDamage m_settings_damage;

    // Completes settings cut short from the header of the sample entry (empty when there is
    // none), before the channels are laid out.
    void CompleteCutSettings(const std::string& header);

    // The block's settings as its folder in the data file holds them.
    int WriteFolderSettings(wxOutputStream& out);
};
