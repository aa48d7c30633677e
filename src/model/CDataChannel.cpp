/*
 * Keeps one channel's samples as calibrated floats and moves a recording's values into them.
 * WriteDataToOnlineBuffer calibrates a raw value and puts it into both the samples and the online
 * buffer, while WriteScopeDataToOnlineBuffer fills the buffer alone and OnSweepAcquired later
 * gathers the sweep from it. CreateOnlineCircularBuffer has to run before sweeps or preloaded
 * values, because both rely on the region length it sets. The calibration exists as a current and
 * a pending pair, and whenever the two differ the stored samples are rescaled before the next
 * value joins them.
 */
#include "model/CDataChannel.h"

#include <algorithm>
#include <cmath>

namespace {

// A slope from which samples can be taken back to raw values.
bool IsUsableSlope(double slope)
{
    return slope != 0.0 && std::isfinite(slope);
}

} // namespace

int CDataChannel::KindFromId(int id)
{
    // Ids outside the two ranges, such as 64, 128 or the default -1, count as analog.
    if (id >= 65 && id <= 95)
        return KIND_DAC;
    if (id >= 96 && id <= 127)
        return KIND_DIN;
    return KIND_ANALOG;
}

CDataChannel::CDataChannel() : CDataChannel(-1) {}

CDataChannel::CDataChannel(int id)
    : m_kind(KindFromId(id)), m_ch_id(id), m_changed(false), m_online_size(0), m_slope(1.0),
      m_offset(0.0), m_pending_slope(1.0), m_pending_offset(0.0), m_sweeps(0), m_samples_written(0),
      m_pause_state(0)
{
}

// The pending pair is taken from the other channel's current calibration, so a change still
// waiting there is not carried over.
CDataChannel::CDataChannel(const CDataChannel& other)
    : m_kind(other.m_kind), m_ch_id(other.m_ch_id), m_changed(true), m_online_size(other.m_online_size),
      m_slope(other.m_slope), m_offset(other.m_offset), m_pending_slope(other.m_slope),
      m_pending_offset(other.m_offset), m_sweeps(0), m_samples_written(other.m_samples_written),
      m_pause_state(0)
{
}

CDataChannel& CDataChannel::operator=(const CDataChannel& other)
{
    // Without this test, assigning a channel to itself would lose its samples in the clear below.
    if (this == &other)
        return *this;
    m_kind = other.m_kind;
    m_ch_id = other.m_ch_id;
    m_slope = other.m_slope;
    m_offset = other.m_offset;
    m_pending_slope = other.m_slope;
    m_pending_offset = other.m_offset;
    m_online_size = other.m_online_size;
    m_samples_written = other.m_samples_written;
    m_sweeps = 0;
    m_pause_state = 0;
    m_overflows = CalibrationOverflows();
    m_changed = true;
    m_samples.clear();
    return *this;
}

CDataChannel::~CDataChannel()
{
    m_samples.clear();
}

int CDataChannel::SetCalibration(int id, double slope, double offset)
{
    m_ch_id = id;
    // Setting both pairs together keeps the next WriteDataToOnlineBuffer from seeing a difference
    // and rescaling the stored samples.
    m_slope = m_pending_slope = slope;
    m_offset = m_pending_offset = offset;
    return 0;
}

int CDataChannel::ChangeCalibration(int id, double slope, double offset, bool with_offset)
{
    if (id != m_ch_id)
        return 22;
    // When only the offset differs and with_offset is false, nothing is rescaled here, but the
    // offset still becomes pending and the next WriteDataToOnlineBuffer applies it.
    const bool rescale = slope != m_slope || (with_offset && offset != m_offset);
    // The refusal comes before the pending pair is touched, so a refused call changes nothing.
    if (rescale && !IsUsableSlope(m_slope))
        return 22;
    m_pending_slope = slope;
    m_pending_offset = offset;
    if (rescale)
        ApplyPendingCalibration();
    return 0;
}

void CDataChannel::ApplyPendingCalibration()
{
    const double oldSlope = m_slope;
    const double oldOffset = m_offset;
    if (IsUsableSlope(oldSlope)) {
        const double slope = m_pending_slope;
        const double offset = m_pending_offset;
        // Each sample goes back to its raw value and forward again in double: with slope 2 and
        // offset 1 a sample of 7 is raw 3, which slope 4 and offset 0 turn into 12.
        for (float& x : m_samples)
            x = static_cast<float>(offset + (static_cast<double>(x) - oldOffset) / oldSlope * slope);
    }
    m_slope = m_pending_slope;
    m_offset = m_pending_offset;
    m_changed = true;
}

int CDataChannel::GetDisplayDataVector(ChannelSlots& slots, ChannelMask& mask)
{
    if (m_ch_id >= 0 && m_ch_id < 256) {
        mask.set(static_cast<size_t>(m_ch_id), m_changed);
        if (slots.size() <= static_cast<size_t>(m_ch_id))
            slots.resize(static_cast<size_t>(m_ch_id) + 1, nullptr);
        // The slot points at the channel's own deque, so it follows later changes and is valid
        // only while the channel lives.
        slots[static_cast<size_t>(m_ch_id)] = &m_samples;
    }
    m_changed = false;
    return static_cast<int>(m_samples.size());
}

int CDataChannel::OnSweepAcquired(int count, int pos, bool average)
{
    const int N = m_online_size;
    const int m = std::min(count, N);
    const size_t needed = static_cast<size_t>(N) * (average ? 3 : 1);
    if (N <= 0 || m <= 0 || !m_online_buffer || m_online_buffer->size() < needed) {
        // No buffer to gather from: only the sweep count moves on.
        m_sweeps = std::max(m_sweeps + 1, 1);
        return 0;
    }
    // The % operator keeps the sign of a negative operand, hence the added N. With N = 10, pos = 2
    // and count = 5 the sweep starts at -3, so slots 7, 8, 9, 0 and 1 are read.
    auto wrapped = [N](long long j) { return static_cast<size_t>(((j % N) + N) % N); };
    std::deque<float>& buf = *m_online_buffer;
    const size_t n = static_cast<size_t>(N);
    m_samples.clear();
    if (!average) {
        for (int i = 0; i < m; ++i)
            m_samples.push_back(buf[wrapped(static_cast<long long>(pos) - count + i)]);
        ++m_sweeps;
    } else {
        // The new sweep is read from the second region by ring position, but sum and average are
        // indexed by point within the sweep, so sweeps line up wherever they lie in the ring. The
        // first sweep overwrites what the regions held. Values 2 and then 4 give a sum of 6 and an
        // average of 3.
        for (int i = 0; i < m; ++i) {
            const float v = buf[n + wrapped(static_cast<long long>(pos) - count + i)];
            float& sum = buf[2 * n + static_cast<size_t>(i)];
            float& avg = buf[static_cast<size_t>(i)];
            if (m_sweeps == 0) {
                sum = v;
                avg = v;
            } else {
                sum = sum + v;
                avg = sum / static_cast<float>(m_sweeps + 1);
            }
        }
        // Counted only after the loop, so that every point is divided by the same number of
        // sweeps.
        ++m_sweeps;
        m_samples.assign(buf.begin(), buf.begin() + m);
    }
    if (m_sweeps < 1)
        m_sweeps = 1;
    m_changed = true;
    return 0;
}

int CDataChannel::SetDataSize(int /*points*/, long& start)
{
    start = -1;
    // Must precede the clear, since it may append held samples that would otherwise end up in the
    // emptied channel.
    DeleteOnlineCircularBuffer();
    m_samples.clear();
    return 0;
}

int CDataChannel::CreateOnlineCircularBuffer(int N, int mode)
{
    m_online_size = std::max(N, 0);
    const size_t n = static_cast<size_t>(m_online_size);
    OnlineBuffer().assign(mode < 2 ? n + 10 : 3 * n + 10, 0.0f);
    m_samples_written = 0;
    m_pause_state = 0;
    m_overflows = CalibrationOverflows();
    return 0;
}

int CDataChannel::ResetOnlineCircularBuffer()
{
    // With the buffer at size 0, later writes skip it and OnSweepAcquired only counts, until the
    // buffer is created again.
    if (m_online_buffer)
        m_online_buffer->clear();
    m_samples_written = 0;
    return 0;
}

float CDataChannel::WriteDataToOnlineBuffer(const float& raw, const int& pos)
{
    if (m_pending_slope != m_slope || m_pending_offset != m_offset) {
        // ApplyPendingCalibration raises the changed flag; restoring it keeps a rescale during
        // writing from marking the channel as changed.
        const bool changed = m_changed;
        ApplyPendingCalibration();
        m_changed = changed;
    }
    ++m_samples_written;
    const float v = GetCalibratedData(raw);
    if (m_pause_state == 0) {
        m_samples.push_back(v);
    } else {
        if (!m_held_samples)
            m_held_samples = std::make_unique<std::deque<float>>();
        // The new value joins the held ones first, so that after a resume all of them reach the
        // samples in the order they were written.
        m_held_samples->push_back(v);
        if (m_pause_state == 1) {
            JoinHeldSamples();
            m_pause_state = 0;
        }
    }
    // The value is the last one in either case, so its index counts the held samples too: 100
    // samples and 3 held give 102.
    if (!std::isfinite(v)) [[unlikely]]
        NoteOverflow(raw, v,
                     static_cast<long>(m_samples.size() + (m_held_samples ? m_held_samples->size() : 0)) - 1);
    if (m_online_buffer && pos >= 0 && static_cast<size_t>(pos) < m_online_buffer->size())
        (*m_online_buffer)[static_cast<size_t>(pos)] = v;
    return v;
}

float CDataChannel::WriteScopeDataToOnlineBuffer(const float& raw, const int& pos, const int& base)
{
    const float v = GetCalibratedData(raw);
    if (!std::isfinite(v)) [[unlikely]]
        NoteOverflow(raw, v, -1);
    // The base selects the region; a base of N reaches the one OnSweepAcquired averages from. The
    // sum is formed in long long so that it cannot overflow an int.
    const long long at = static_cast<long long>(pos) + base;
    if (m_online_buffer && at >= 0 && static_cast<unsigned long long>(at) < m_online_buffer->size())
        (*m_online_buffer)[static_cast<size_t>(at)] = v;
    return v;
}

void CDataChannel::PreloadOnlineBuffer(const std::deque<float>& values)
{
    m_samples_written = 0;
    const size_t n = static_cast<size_t>(m_online_size);
    const size_t a = std::min(values.size(), n);
    if (!m_online_buffer || m_online_buffer->size() < n)
        return;
    // With N = 10, four values land in slots 6 to 9, just before slot 0 in ring order.
    std::copy(values.begin(), values.begin() + static_cast<long>(a), m_online_buffer->begin() + static_cast<long>(n - a));
}

void CDataChannel::GetOnlineDisplayDataVector(std::vector<std::deque<float>*>& online, ChannelSlots& slots)
{
    if (m_ch_id < 0 || m_ch_id >= 256)
        return;
    if (online.size() < 256)
        online.resize(256, nullptr);
    if (slots.size() < 256)
        slots.resize(256, nullptr);
    // OnlineBuffer creates the deque if needed, so the table never receives a null pointer for
    // this channel.
    online[static_cast<size_t>(m_ch_id)] = &OnlineBuffer();
    slots[static_cast<size_t>(m_ch_id)] = &m_samples;
}

int CDataChannel::DeleteOnlineCircularBuffer()
{
    // The buffer itself stays where it is: the recording's table of online buffers may still
    // point at it.
    if (m_online_buffer)
        std::deque<float>().swap(*m_online_buffer);
    if (m_pause_state != 0) {
        JoinHeldSamples();
        m_pause_state = 0;
    }
    return 0;
}

float CDataChannel::GetOnlineData(int index) const
{
    if (!m_online_buffer || index < 0 || static_cast<size_t>(index) >= m_online_buffer->size() || m_slope == 0.0)
        return 0.0f;
    return static_cast<float>((static_cast<double>((*m_online_buffer)[static_cast<size_t>(index)]) - m_offset) /
                              m_slope);
}

void CDataChannel::PauseData()
{
    // A pause that follows a resume with no write between them finds the earlier held values still
    // waiting; they join now, before new ones are held.
    if (m_pause_state == 1)
        JoinHeldSamples();
    else if (m_held_samples)
        m_held_samples->clear();
    m_pause_state = 2;
}

const std::deque<float>& CDataChannel::NoSamples()
{
    // One shared empty deque lets the const getters return a reference without creating a buffer.
    static const std::deque<float> none;
    return none;
}

std::deque<float>& CDataChannel::OnlineBuffer()
{
    if (!m_online_buffer)
        m_online_buffer = std::make_unique<std::deque<float>>();
    return *m_online_buffer;
}

void CDataChannel::JoinHeldSamples()
{
    if (!m_held_samples)
        return;
    m_samples.insert(m_samples.end(), m_held_samples->begin(), m_held_samples->end());
    m_held_samples->clear();
}

void CDataChannel::ResumeData()
{
    m_pause_state = 1;
}
