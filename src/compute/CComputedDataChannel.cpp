#include "compute/CComputedDataChannel.h"

#include <algorithm>

namespace {

constexpr int FN_RAW = 0;
constexpr int FN_EEG = 12;
constexpr int CODE_SPEED_TOO_LOW = 34;

bool SameSettings(const CCompChannelSettings& a, const CCompChannelSettings& b)
{
    return std::equal(std::begin(a.m_raw_ch), std::end(a.m_raw_ch), std::begin(b.m_raw_ch)) &&
           a.m_fn_type == b.m_fn_type && a.m_sub_fn_type == b.m_sub_fn_type &&
           std::equal(std::begin(a.m_param) + 1, std::end(a.m_param), std::begin(b.m_param) + 1) &&
           a.m_extra_param == b.m_extra_param && a.m_fn_str == b.m_fn_str;
}

} // namespace

CComputedDataChannel::CComputedDataChannel() : CDataChannel()
{
    m_kind = KIND_COMPUTED;
}

CComputedDataChannel::CComputedDataChannel(int id) : CDataChannel(id)
{
    m_kind = KIND_COMPUTED;
}

CComputedDataChannel::CComputedDataChannel(const CComputedDataChannel& other) : CDataChannel(other)
{
    m_kind = KIND_COMPUTED;
}

CComputedDataChannel& CComputedDataChannel::operator=(const CComputedDataChannel& other)
{
    if (this != &other) {
        CDataChannel::operator=(other);
        m_kind = KIND_COMPUTED;
        m_computed = false;
        m_last_code = 0;
    }
    return *this;
}

CComputedDataChannel::~CComputedDataChannel()
{
    // The online calculators arrive with the recording; nothing is created here yet.
    m_online_fn = nullptr;
}

bool CComputedDataChannel::NeedsRecompute(const CCompChannelSettings& settings, double speed,
                                          const ChannelMask& mask) const
{
    if (!m_computed || speed != m_speed || !SameSettings(settings, m_settings))
        return true;
    for (int src : settings.m_raw_ch)
        if (src >= 0 && src < 256 && mask.test(static_cast<size_t>(src)))
            return true;
    return false;
}

int CComputedDataChannel::Compute(const ChannelSlots& slots, int points)
{
    m_samples.clear();
    m_changed = true;
    if (m_settings.m_fn_type == FN_EEG && m_speed < 100.0)
        return CODE_SPEED_TOO_LOW;
    if (m_settings.m_fn_type != FN_RAW)
        return 0;
    const int src = m_settings.m_raw_ch[0];
    if (src < 0 || src >= 256 || static_cast<size_t>(src) >= slots.size() || !slots[static_cast<size_t>(src)])
        return 0;
    const std::deque<float>& source = *slots[static_cast<size_t>(src)];
    const size_t n = std::min(source.size(), static_cast<size_t>(std::max(points, 0)));
    for (size_t i = 0; i < n; ++i)
        m_samples.push_back(GetCalibratedData(source[i]));
    return 0;
}

int CComputedDataChannel::GetCompDisplayDataVector(CCompChannelSettings& settings, double speed, ChannelSlots& slots,
                                                   ChannelMask& mask, int points, int* edge_points, bool force)
{
    if (force || NeedsRecompute(settings, speed, mask)) {
        m_settings = settings;
        m_speed = speed;
        m_settings.m_param[0] = speed;
        settings.m_param[0] = speed;
        const int src = m_settings.m_raw_ch[0];
        if (edge_points && m_ch_id >= 0 && m_ch_id < 256 && src >= 0 && src < 256)
            edge_points[m_ch_id] = edge_points[src];
        m_computed = true;
        m_last_code = Compute(slots, points);
        if (m_last_code > 0)
            m_samples.clear();
    }
    if (m_ch_id >= 0 && m_ch_id < 256) {
        if (slots.size() < 256)
            slots.resize(256, nullptr);
        mask.set(static_cast<size_t>(m_ch_id), m_changed);
        slots[static_cast<size_t>(m_ch_id)] = m_samples.empty() ? nullptr : &m_samples;
    }
    m_changed = false;
    return m_last_code;
}
