/*
 * Moves eight channel choices between a record and its selection lists, the first four through
 * m_raw_ch and the rest through m_extra_param, where StoreChannels leaves exactly the four entries
 * that WantedChannels looks for.
 */
#include "setup/ChannelMathFields.h"

#include "model/CCompChannelSettings.h"

namespace channelmath {

std::array<int, LETTERS> WantedChannels(const CCompChannelSettings& record)
{
    std::array<int, LETTERS> wanted {};
    for (int k = 0; k < 4; ++k)
        wanted[static_cast<size_t>(k)] = record.m_raw_ch[k];
    const bool stored = record.m_extra_param.size() >= 4;
    for (size_t k = 0; k < 4; ++k)
        wanted[4 + k] = stored ? CSourceChannelList::TruncatedId(record.m_extra_param[k]) : record.m_raw_ch[0];
    return wanted;
}

void StoreChannels(const std::array<CSourceChannelList, LETTERS>& lists, CCompChannelSettings& record)
{
    for (size_t k = 0; k < 4; ++k)
        if (lists[k].HasSelection())
            record.m_raw_ch[k] = lists[k].SelectedId();
    // The resize comes before the writes so that indices 0 to 3 exist; it also cuts off entries
    // past the fourth.
    record.m_extra_param.resize(4, -1.0);
    for (size_t k = 0; k < 4; ++k)
        if (lists[4 + k].HasSelection())
            record.m_extra_param[k] = lists[4 + k].SelectedId();
}

} // namespace channelmath
