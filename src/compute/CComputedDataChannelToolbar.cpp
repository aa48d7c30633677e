// Toolbar outputs on stored data (functions 100 … 103): the toolbar calculation of the channel's
// record is replayed over the stored samples of the record's channels, and the output the
// sub-function names is kept for every sample, as the toolbar would have shown it at that sample
// had the data been recorded live with the same settings.
#include "compute/CComputedDataChannel.h"

#include "compute/CTvxOnlineGenericCalcFn.h"
#include "model/CTvxOnlineCalcData.h"

#include <algorithm>

namespace {

// Channels each calculation reads: pressure and volume; pressure; CO2, O2 and volume (twice).
int ChannelsRead(int type)
{
    static const int counts[] = {2, 1, 3, 3};
    return type >= 1 && type <= 4 ? counts[type - 1] : 0;
}

} // namespace

int CComputedDataChannel::GetPVLoopToolbarData(const ChannelSlots& channels, int count)
{
    return ReplayToolbarCalculation(channels, count, 1);
}

int CComputedDataChannel::GetBPToolbarData(const ChannelSlots& channels, int count)
{
    return ReplayToolbarCalculation(channels, count, 2);
}

int CComputedDataChannel::GetMBToolbarData(const ChannelSlots& channels, int count)
{
    return ReplayToolbarCalculation(channels, count, 3);
}

int CComputedDataChannel::GetMCToolbarData(const ChannelSlots& channels, int count)
{
    return ReplayToolbarCalculation(channels, count, 4);
}

// Leaves the series at its zeros when there are no toolbar records, when the record names too
// few channels or a channel without stored samples, or when the output index is out of range.
int CComputedDataChannel::ReplayToolbarCalculation(const ChannelSlots& channels, int count, int type)
{
    if (!m_comp_settings.m_online_calc_data)
        return 0;
    CTvxOnlineCalcData copy = m_comp_settings.GetOnlineCalcData(type);
    const int reads = ChannelsRead(type);
    const int outputs = ToolbarOutputCount(type);
    const int index = m_comp_settings.m_sub_fn_type;
    if (static_cast<int>(copy.m_channel_ids.size()) < reads || index < 0 || index >= outputs)
        return 0;

    const std::deque<float>* sources[3] = {nullptr, nullptr, nullptr};
    size_t n = std::min<size_t>(static_cast<size_t>(std::max(count, 0)), m_samples.size());
    for (int k = 0; k < reads; ++k) {
        const int id = copy.m_channel_ids[static_cast<size_t>(k)];
        if (id < 0 || static_cast<size_t>(id) >= channels.size() || !channels[static_cast<size_t>(id)])
            return 0;
        sources[k] = channels[static_cast<size_t>(id)];
        n = std::min(n, sources[k]->size());
    }

    // The calculator reads its inputs from a small row of its own, and starts from zeros
    // whatever the live record last held.
    copy.m_channel_ids.clear();
    for (int k = 0; k < reads; ++k)
        copy.m_channel_ids.push_back(k);
    copy.m_outputs.assign(static_cast<size_t>(outputs), 0.0);
    std::unique_ptr<CTvxOnlineGenericCalcFn> calculator = NewToolbarCalculator(type, &copy);
    if (!calculator || !calculator->IsActive())
        return 0;

    float row[3] = {0.0f, 0.0f, 0.0f};
    const double& value = copy.m_outputs[static_cast<size_t>(index)];
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < reads; ++k)
            row[k] = (*sources[k])[i];
        calculator->Eval(row);
        m_samples[i] = static_cast<float>(value);
    }
    return 0;
}
