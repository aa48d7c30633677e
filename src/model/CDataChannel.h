// The samples of one channel of one block, stored calibrated, with the linear calibration that
// was applied to them and the recording's online buffers.
#pragma once

#include <cmath>

#include <bitset>
#include <deque>
#include <memory>
#include <vector>

class CChannelUnitsSettings;

// One slot per channel id; a block hands its channels' samples out through these.
using ChannelSlots = std::vector<const std::deque<float>*>;
using ChannelMask = std::bitset<256>;

class CDataChannel
{
public:
    // Channel kinds; the kind follows from the channel id.
    enum Kind { KIND_ANALOG = 0, KIND_DAC = 1, KIND_DIN = 2, KIND_COMPUTED = 3 };

    CDataChannel();
    explicit CDataChannel(int id);
    // Copies id, kind and calibration; the copy starts without samples and with changed set.
    CDataChannel(const CDataChannel& other);
    CDataChannel& operator=(const CDataChannel& other);
    virtual ~CDataChannel();

    // Gathers a completed sweep of `count` points from the online buffer into the samples; `pos`
    // is the write position after the sweep's last sample. Returns 0.
    virtual int OnSweepAcquired(int count, int pos, bool average);

    // Takes id, slope and offset of the units record; stored samples are not touched. Returns 0.
    int SetCalibrationFunction(const CChannelUnitsSettings& units, int id);
    // Makes the units' slope and offset pending and rescales the held samples to them when the
    // slope (or, with `with_offset`, the offset) differs. 22 for a foreign id, or when the
    // samples would have to be rescaled from a slope of 0 (they carry no raw information then).
    int ChangeCalibration(const CChannelUnitsSettings& units, int id, bool with_offset);
    // The same two with the slope and offset given directly.
    int SetCalibration(int id, double slope, double offset);
    int ChangeCalibration(int id, double slope, double offset, bool with_offset);

    // Appends the calibrated value; false when a finite raw value calibrates beyond what a float
    // holds (the sample is then infinite, for the caller to name).
    bool AppendToOfflineDisplayData(const double& raw)
    {
        const float calibrated = static_cast<float>(m_offset + raw * m_slope);
        m_samples.push_back(calibrated);
        return std::isfinite(calibrated) || !std::isfinite(raw);
    }
    float GetCalibratedData(const float& raw) const { return static_cast<float>(m_offset + raw * m_slope); }
    float GetData(int i) const { return m_samples[static_cast<size_t>(i)]; }
    int GetNumPointsInChannel() const { return static_cast<int>(m_samples.size()); }
    int GetChannelIndex() const { return m_ch_id; }
    int GetKind() const { return m_kind; }
    double GetSlope() const { return m_slope; }
    double GetOffset() const { return m_offset; }
    double GetPendingSlope() const { return m_pending_slope; }
    double GetPendingOffset() const { return m_pending_offset; }
    bool IsChanged() const { return m_changed; }
    int GetSweepCount() const { return m_sweeps; }
    const std::deque<float>& GetSamples() const { return m_samples; }
    // The samples, for the edits that change them in place.
    std::deque<float>& GetSamples() { return m_samples; }
    // The samples go, and with them the overflows counted in them (rows a part skipped while it
    // waited for its time or its trigger).
    void ClearChannelData()
    {
        m_samples.clear();
        m_overflows = CalibrationOverflows();
    }

    // Puts the samples into slots[id], the changed flag into mask[id] and clears the flag.
    // Returns the sample count.
    int GetDisplayDataVector(ChannelSlots& slots, ChannelMask& mask);

    // Empties the channel before it is read again: start becomes -1, the online buffer is
    // released (held samples join the samples first) and the samples are emptied. Returns 0.
    int SetDataSize(int points, long& start);

    // Online buffer of a recording. N is the length of one region; the averaged sweep mode
    // (mode 2 and above) keeps three regions: the average, the sweep being written and the sum.
    int CreateOnlineCircularBuffer(int N, int mode);
    int ResetOnlineCircularBuffer();
    // Stores offset + raw * slope in the samples (or the held samples while paused) and at
    // buffer[pos]; applies a pending calibration to the samples first. Returns the value.
    float WriteDataToOnlineBuffer(const float& raw, const int& pos);
    // Stores the calibrated value at buffer[pos + base] only. Returns the value.
    float WriteScopeDataToOnlineBuffer(const float& raw, const int& pos, const int& base);
    // Copies the first min(values, N) values to the end of the first region.
    void PreloadOnlineBuffer(const std::deque<float>& values);
    void GetOnlineDisplayDataVector(std::vector<std::deque<float>*>& online, ChannelSlots& slots);
    int DeleteOnlineCircularBuffer();
    // The raw value behind online slot `index`: (slot - offset) / slope; 0 under a slope of 0
    // or for a slot outside the buffer.
    float GetOnlineData(int index) const;
    // Display pause: while paused the samples stay still and new values are held back; a
    // resume lets the held values join the samples at the next write (or at the buffer's delete).
    void PauseData();
    void ResumeData();

    // The values a recording wrote that the calibration took beyond what a sample holds (a finite
    // value from the unit that became infinite): how many since the online buffer was made, the
    // first of them as the unit sent it and its sample index in the block (-1 in the scope modes,
    // whose sweeps are gathered later). Counted as they are written, told once the recording stopped.
    struct CalibrationOverflows
    {
        long count = 0;
        float first_raw = 0.0f;
        long first_index = -1;
    };
    const CalibrationOverflows& GetCalibrationOverflows() const { return m_overflows; }

    int GetOnlineSize() const { return m_online_size; }
    int GetSamplesWritten() const { return m_samples_written; }
    const std::deque<float>& GetOnlineBuffer() const { return m_online_buffer ? *m_online_buffer : NoSamples(); }
    std::deque<float>& GetOnlineBuffer() { return OnlineBuffer(); }
    const std::deque<float>& GetHeldSamples() const { return m_held_samples ? *m_held_samples : NoSamples(); }
    int GetPauseState() const { return m_pause_state; }

protected:
    // Rescales the samples from the current to the pending calibration and makes it current.
    void ApplyPendingCalibration();
    static int KindFromId(int id);
    static const std::deque<float>& NoSamples();
    // The online buffer, made when first asked for.
    std::deque<float>& OnlineBuffer();
    // The held samples join the samples.
    void JoinHeldSamples();
    // Counts a written value `v` that is infinite although `raw` was not.
    void NoteOverflow(float raw, float v, long index)
    {
        if (!std::isfinite(raw) || std::isfinite(v))
            return;
        if (m_overflows.count++ == 0) {
            m_overflows.first_raw = raw;
            m_overflows.first_index = index;
        }
    }

    int m_kind;
    int m_ch_id;
    bool m_changed;
    std::deque<float> m_samples;
    // Made only when a recording needs them (an empty deque still takes a chunk of memory, and
    // a stored block's channels never record).
    std::unique_ptr<std::deque<float>> m_held_samples;
    std::unique_ptr<std::deque<float>> m_online_buffer;
    int m_online_size;
    double m_slope;
    double m_offset;
    double m_pending_slope;
    double m_pending_offset;
    int m_sweeps;
    int m_samples_written;
    // 0 while the display is not paused; set by the recording's pause and resume.
    int m_pause_state;
    CalibrationOverflows m_overflows;
};

// Channels of the two small kinds: the kind is fixed whatever the id.
class CDacDataChannel : public CDataChannel
{
public:
    CDacDataChannel() { m_kind = KIND_DAC; }
    explicit CDacDataChannel(int id) : CDataChannel(id) { m_kind = KIND_DAC; }
    CDacDataChannel(const CDacDataChannel& other) : CDataChannel(other) { m_kind = KIND_DAC; }
    CDacDataChannel& operator=(const CDacDataChannel& other) = default;
};

class CDinDataChannel : public CDataChannel
{
public:
    CDinDataChannel() { m_kind = KIND_DIN; }
    explicit CDinDataChannel(int id) : CDataChannel(id) { m_kind = KIND_DIN; }
    CDinDataChannel(const CDinDataChannel& other) : CDataChannel(other) { m_kind = KIND_DIN; }
    CDinDataChannel& operator=(const CDinDataChannel& other) = default;
};
