// The display model of one channel: the samples the charts draw, the channel's vertical scale,
// its read-outs and its identity in the channel-id space.
//
// Display data are pushed: the data module fills the display channels whenever the displayed span
// changes, and the windows read scaled values from them. Offline (a stored recording is shown) a
// channel owns a buffer of samples; online (while recording) it reads a window of the ring buffer
// that the block being recorded writes.
//
// Everything all channels share (the window's position and length, point counts, cursors, block
// separators, display speed, marks list, display settings and formats) is class-wide.
//
// Threads: the recording thread moves the online window (SetStartIndex, SetNumPoints,
// SetOnlineData) while the GUI thread draws. The window's scalars are atomics, so a read never
// sees half of an update; the block separators and the marks' display indexes change only under
// the display lock, which their readers take too (or they read a copy taken under it). The display
// lock is a leaf: it takes no other lock, and where the data module's lock is held as well, that
// one is taken first. No event is posted while it is held.
#pragma once

#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <list>
#include <mutex>
#include <vector>

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/string.h>

#include "model/CChannelUnitsSettings.h"
#include "model/CMinMaxPyramid.h"

class CCompChannelSettings;
class CDisplaySettings;
class CMark;
class CNormalizationData;
struct FN_STRUCT;

class CDisplayChannel : public wxEvtHandler
{
public:
    CDisplayChannel();
    // A channel of `kind` (0 analog input, 1 stimulator output, 2 digital input, 3 computed) with
    // `index` within its kind. An index outside 0 … 255 or a kind outside 0 … 3 gives index and
    // kind 0 without settings.
    CDisplayChannel(int index, int kind, CChannelUnitsSettings* units, CCompChannelSettings* comp);
    // Copies identity, settings pointers, texts and scale; not the buffers nor the online
    // attachment. Copying also puts the class-wide window back to two offline points, so the
    // display holds nothing valid until the next fill.
    CDisplayChannel(const CDisplayChannel& other);
    CDisplayChannel& operator=(const CDisplayChannel& other);
    ~CDisplayChannel() override;

    // Back to a channel without units settings.
    void Reset();

    // Puts every class-wide member back to its value at program start.
    static void ResetClassState();

    // ---- Identity and appearance
    bool IsValid() const;
    bool ChIndexMatch(int kind, int index) const { return kind == m_ch_kind && index == m_ch_index; }
    int GetChKind() const { return m_ch_kind; }
    int GetChIndex() const { return m_ch_index; }
    int GetMappedIndex() const { return m_mapped_index; }
    CChannelUnitsSettings* GetUnitsSettings() const { return p_units_settings; }
    CCompChannelSettings* GetCompSettings() const { return p_comp_settings; }
    wxString GetFnRawChInfo() const { return m_fn_raw_ch_info; }
    void SetFnRawChInfo(const wxString& text) { m_fn_raw_ch_info = text; }
    wxString GetTitle() const;
    void SetTitle(const wxString& title);
    wxColour GetLineColor() const;
    void SetLineColor(const wxColour& colour);
    wxString GetUnitName() const { return m_units_name; }
    bool IsInverted() const;
    // These three need units settings attached.
    CNormalizationData& GetNormalizationData();
    void SetNormalizationData(CNormalizationData& data);
    void AddNormalizationPoint(float x, float y);

    // ---- Scale. Every operation that changes the scale posts the data-changed event; without
    // units settings they change nothing and post nothing.
    double GetYMax() const;
    double GetYMin() const;
    void SetYMax(double v);
    void SetYMin(double v);
    double GetRange() const { return m_range; }
    // Equal or non-finite limits are refused (the scale stays as it is).
    void SetScale(double ymax, double ymin);
    void SetPreferedScale();
    void OnChannelSettingsChanged();
    void ZoomIn();
    void ZoomOut();
    void AddOffset(float d);
    void Invert();
    // Fits the scale to the data in view; a display that shows no data (nothing recorded in view,
    // only the zeros that stand in for it) keeps the scale it has.
    void AutoScale(bool online);
    // The lowest and highest value of the data in view (online: the window of the ring shown while
    // recording), samples without value left out; false, both unchanged, when none is in view.
    bool DataInViewRange(bool online, double& minimum, double& maximum) const;
    void SendDataChangedNotification();

    // ---- Display fill (offline)
    void ReserveDataSize(int points, int sweeps);
    // Kept for callers; has no effect.
    void ReserveAdditionalData(long) {}
    void AddData(float v)
    {
        m_display_data.push_back(v);
        m_shows_data = true;
        if (m_build_display_summary)
            m_display_summary.Add(v);
    }
    void AddData(float v, int n);
    // Appends n zeros that stand in for data the display has none of (an empty document, a block
    // without this channel): drawn as zeros, but no data to fit a scale to.
    void AddBlank(int n);
    // Whether any sample of the display buffer came from data since it was last emptied.
    bool ShowsData() const { return m_shows_data; }
    // Appends samples [begin, begin + count) of `series`; positions outside the series append
    // blank zeros.
    void AddData(const std::deque<float>& series, long begin, long count);
    int GetNumPointsInDisplayBuffer() const { return static_cast<int>(m_display_data.size()); }
    int GetDisplayDataSize() const { return static_cast<int>(m_display_data.size()); }
    int GetAverageSize() const { return static_cast<int>(m_average_data.size()); }
    int GetSize() const { return m_num_data_points.load(std::memory_order_relaxed); }
    const std::deque<float>& GetDisplayData() const { return m_display_data; }
    // The min/max summary of the display buffer, built as the fill appends; brought up to the
    // buffer first when something else changed the buffer.
    const CMinMaxPyramid& GetDisplaySummary();
    // The summary as it stands, not brought up to the buffer (it is current when its count equals
    // the buffer's size).
    const CMinMaxPyramid& PeekDisplaySummary() const { return m_display_summary; }
    // Whether the fill builds the summary as it goes (otherwise it is built when first asked for).
    static bool m_build_display_summary;
    const std::deque<float>& GetAverageData() const { return m_average_data; }
    void OnDoneAddingData(long count, float speed);
    void PadDataIfNecessary(long points);
    void SetNumPoints(int n);
    void SetStartIndex(int start, int online_points, bool online);
    void AverageSweeps(bool replace);
    void AddTimeOffsetPoints(double points);
    double GetTimeOffsetPoints();
    static void SetDisplayAndAwinSettings(CDisplaySettings* settings, std::vector<FN_STRUCT>* functions);
    // A measured value in the value format (`m_value_format_str`: "%f" or "%.<n>f", perhaps with
    // text after it), its number always written in the C locale so that the journal and the
    // files read back anywhere. A value that is not finite cannot be measured: "-".
    static wxString FormatValue(double value);

    // Block separators, under the display lock.
    static std::vector<int> GetBlockSeparators();
    static void SetBlockSeparators(const std::vector<int>& separators);
    static void ClearBlockSeparators();
    static void AddBlockSeparator(int end_index);

    // ---- Online window
    void SetOnlineData(std::deque<float>* ring, int online_points, int ring_size, std::deque<float>* block_data);
    int GetOnlineBufferSize(int& start) const;
    std::deque<float>* GetOnlineData() const { return p_online_data.load(std::memory_order_relaxed); }
    std::deque<float>* GetOnlineBlockData() const { return p_online_block_data; }
    void StopPausedData();

    // ---- Reads for the graphs: (sample - Y min) / range, so the shown range maps onto 0 … 1;
    // 0 outside the buffer, without units settings, or when the range is 0 or not finite.
    float GetScaledDataForGraph(int i) const { return ScaledRead(m_display_data, i); }
    float GetScaledAverageDataForGraph(int i) const { return ScaledRead(m_average_data, i); }
    float GetOnlineScaledDataForGraph(int i) const;
    double GetOfflineValueAtCursor(long i) const;
    double GetOnlineValueAtCursor(long i) const;
    double GetMeanValue(long first, long end) const;

    // ---- Audio
    void SetAudioStartIndex(long start, float audio_rate);
    // Fills `frames` stereo frames (two equal floats each) of `out`.
    void GetAudioData(float* out, unsigned long frames);

    // ---- Cursors and read-outs
    static int GetCursor1PointIndex() { return m_cursor1_point_index; }
    static int GetCursor2PointIndex() { return m_cursor2_point_index; }
    static void SetCursorPositions(long c1, long c2);
    static void GetCursorPosition(long& a, long& b);
    static void CheckandGetAwindowCursorPositions(long& a, long& b);
    static int SetCursor1PointIndex(long i, bool online);
    static int SetCursor2PointIndex(long i, bool online);
    static void SetBothCursorsPointIndex(long c1, long c2, bool online);
    static bool SwapIfCursor1AfterCursor2();
    static void OnLockCursors() { m_lock_cursor_separation = !m_lock_cursor_separation; }
    static bool GetCursorSeparationLock() { return m_lock_cursor_separation; }
    // Where the shared cursors stand: how many are shown and their display points.
    struct CursorPlaces
    {
        int count = -1;
        int first = -1;
        int second = -1;
        bool operator==(const CursorPlaces&) const = default;
    };
    static CursorPlaces GetCursorPlaces() { return {m_num_cursors, m_cursor1_point_index, m_cursor2_point_index}; }
    // What a view that shows the cursors (their lines, a "T2-T1" read-out) keeps of the places it
    // last showed: whoever moved the cursors since (another window, a dialog, the document), the
    // view follows them when it next looks.
    class CursorWatch
    {
    public:
        // Whether the cursors stand elsewhere than when this was last asked.
        bool Moved()
        {
            const CursorPlaces now = GetCursorPlaces();
            if (now == m_shown)
                return false;
            m_shown = now;
            return true;
        }

    private:
        CursorPlaces m_shown;
    };
    wxString GetValueUnitsString(bool online);
    wxString GetValueOnlyString() const { return m_value_only_string; }
    static wxString GetTimeAtCursor(long i);
    wxString GetScaleLabel(int which) const;

    // ---- Measurements between the cursors
    int GetAwinValueVector(const wxString& time1, const wxString& time2, wxArrayString& values);
    bool CalculateFFT(std::vector<double>& spectrum, float seconds, bool whole_windows, bool power, bool normalise);
    void FindMaxIndices(float upper, float lower, std::vector<int>* indexes);

    // ---- Class-wide state
    static std::atomic<int> m_num_data_points;
    static std::atomic<int> m_online_num_data_points;
    static std::atomic<int> m_online_display_points;
    static std::atomic<int> m_start_index;
    static std::atomic<int> m_buffer_start_index;
    static int m_num_sweeps;
    static float m_current_display_speed;
    static wxDateTime m_data_start_time;
    static double m_time_offset_points;
    // End index (exclusive) of each block or sweep shown; read and written under the display lock.
    static std::vector<int> m_block_separator_vector;
    static std::list<CMark>* p_mark_vector;
    static CDisplaySettings* p_display_settings;
    static std::vector<FN_STRUCT>* p_awin_fn_struct_vector;
    static int m_num_cursors;
    static int m_cursor1_point_index;
    static int m_cursor2_point_index;
    static bool m_lock_cursor_separation;
    static wxString m_value_format_str;
    static wxString m_value_unit_format_str;
    static int m_audio_out_index;
    static double m_audio_speed_ratio;
    static double m_audio_current_ratio_cnt;
    // Guards the block separators and the display indexes of the marks of p_mark_vector.
    static std::mutex m_display_mutex;

    // ---- Replacement of the display channels
    // The data module replaces its display channels, and the settings, blocks and marks they read,
    // as a whole: loads, new files, block edits, new acquisition settings. Each replacement lives
    // in a CReplacement scope (scopes nest). While one is open no window draws from a display
    // channel, whatever makes it paint (a status report, a yield, a dialog); a window draws only
    // from channels handed to it at the generation that is current, so the owner of a window
    // hands it the new channels after a replacement and it draws again.
    class CReplacement
    {
    public:
        CReplacement();
        ~CReplacement();
        CReplacement(const CReplacement&) = delete;
        CReplacement& operator=(const CReplacement&) = delete;
    };
    // Changes at the start of every replacement (never goes back).
    static unsigned GetGeneration() { return s_generation.load(); }
    static bool IsBeingReplaced() { return s_replacements.load() > 0; }
    // Whether channels handed over at `generation` may be drawn from now.
    static bool IsDrawable(unsigned generation) { return !IsBeingReplaced() && generation == GetGeneration(); }

private:
    static std::atomic<unsigned> s_generation;
    static std::atomic<int> s_replacements;

    void CopyFrom(const CDisplayChannel& other);
    // The divisor of the scaled reads, or 0 when they must give 0.
    double ReadRange() const
    {
        return (p_units_settings && std::isfinite(m_range) && m_range != 0.0) ? m_range : 0.0;
    }
    float ScaledRead(const std::deque<float>& buffer, int i) const
    {
        const CChannelUnitsSettings* units = p_units_settings;
        const double range = m_range;
        // A negative index turns into a huge unsigned one and fails the size test too.
        if (!units || !(std::fabs(range) <= std::numeric_limits<double>::max()) || range == 0.0 ||
            static_cast<size_t>(static_cast<unsigned int>(i)) >= buffer.size())
            return 0.0f;
        return static_cast<float>((static_cast<double>(buffer[static_cast<unsigned int>(i)]) - units->m_scale_min) / range);
    }
    // Lowers every block separator by d (dropping those that are no longer above 0) and moves
    // the marks' display indexes back by d; under the display lock.
    static void ShiftSeparatorsAndMarks(long d);
    // Size of the ring that reads may use: the smaller of the attached size and the ring's own.
    int UsableRingSize(const std::deque<float>* ring) const;

    wxString m_fn_raw_ch_info;
    CChannelUnitsSettings* p_units_settings = nullptr;
    CCompChannelSettings* p_comp_settings = nullptr;
    int m_ch_kind = 0;
    int m_mapped_index = 0;
    int m_ch_index = 0;
    wxString m_value_only_string;
    wxString m_value_units_string;
    wxString m_units_name;
    double m_range = 10.0;
    std::deque<float> m_display_data;
    bool m_shows_data = false;
    CMinMaxPyramid m_display_summary;
    std::deque<float> m_average_data;
    double m_prefered_ymax = 5.0;
    double m_prefered_ymin = -5.0;
    std::atomic<std::deque<float>*> p_online_data{nullptr};
    std::deque<float>* p_online_block_data = nullptr;
    std::atomic<int> m_online_buffer_size{0};
};
